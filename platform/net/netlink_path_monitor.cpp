#include "platform/net/netlink_path_monitor.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <netlink/cache.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace kestrune {

namespace {

// Links and routes as the kernel reports them, kept current by one cache manager.
class RouteCaches {
public:
    RouteCaches() {
        if (nl_cache_mngr_alloc(nullptr, NETLINK_ROUTE, NL_AUTO_PROVIDE, &mngr_) < 0) {
            mngr_ = nullptr;
            return;
        }
        if (nl_cache_mngr_add(mngr_, "route/link", nullptr, nullptr, &links_) < 0 ||
            nl_cache_mngr_add(mngr_, "route/route", nullptr, nullptr, &routes_) < 0) {
            nl_cache_mngr_free(mngr_);
            mngr_ = nullptr;
        }
    }
    ~RouteCaches() {
        if (mngr_) nl_cache_mngr_free(mngr_);  // frees the caches it provided
    }
    RouteCaches(const RouteCaches&) = delete;
    RouteCaches& operator=(const RouteCaches&) = delete;

    bool ok() const { return mngr_ != nullptr; }
    int fd() const { return nl_cache_mngr_get_fd(mngr_); }
    // Applies what the kernel sent; false when the caches can no longer be trusted (a lost message).
    bool update() { return nl_cache_mngr_data_ready(mngr_) >= 0; }

    // Interfaces that are up with carrier and carry a default route of the main table.
    std::vector<std::string> routedInterfaces() const {
        std::vector<std::string> names;
        for (nl_object* o = nl_cache_get_first(routes_); o; o = nl_cache_get_next(o)) {
            auto* route = reinterpret_cast<rtnl_route*>(o);
            const int family = rtnl_route_get_family(route);
            nl_addr* dst = rtnl_route_get_dst(route);
            if ((family != AF_INET && family != AF_INET6) || rtnl_route_get_table(route) != RT_TABLE_MAIN ||
                rtnl_route_get_type(route) != RTN_UNICAST || (dst && nl_addr_get_prefixlen(dst) != 0))
                continue;
            for (int i = 0; i < rtnl_route_get_nnexthops(route); ++i) {
                rtnl_link* link =
                    rtnl_link_get(links_, rtnl_route_nh_get_ifindex(rtnl_route_nexthop_n(route, i)));
                if (!link) continue;
                const unsigned flags = rtnl_link_get_flags(link);
                if ((flags & IFF_UP) && (flags & IFF_LOWER_UP) && rtnl_link_get_name(link))
                    names.emplace_back(rtnl_link_get_name(link));
                rtnl_link_put(link);
            }
        }
        return names;
    }

private:
    nl_cache_mngr* mngr_ = nullptr;
    nl_cache* links_ = nullptr;
    nl_cache* routes_ = nullptr;
};

}  // namespace

NetlinkPathMonitor::NetlinkPathMonitor(std::string sysfsNetRoot) : classifier_(std::move(sysfsNetRoot)) {}

NetlinkPathMonitor::~NetlinkPathMonitor() {
    cancel();
}

void NetlinkPathMonitor::setUpdateHandler(std::function<void(const NetworkPath&)> handler) {
    handler_ = std::move(handler);
}

void NetlinkPathMonitor::start() {
    if (watcher_.joinable()) return;
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ == -1) {
        // Without a way to stop a watcher, none is started: one path of unknown kind lets probes run.
        if (handler_) handler_(NetworkPath{true, false, false});
        return;
    }
    watcher_ = std::thread([this, handler = handler_] { watch(handler); });
}

void NetlinkPathMonitor::cancel() {
    if (!watcher_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
    watcher_.join();
    close(wakeFd_);
    wakeFd_ = -1;
}

void NetlinkPathMonitor::watch(std::function<void(const NetworkPath&)> handler) {
    std::optional<NetworkPath> handedOver;
    auto handOver = [&](const NetworkPath& path) {
        if (handedOver == path) return;
        handedOver = path;
        if (handler) handler(path);
    };

    for (;;) {
        RouteCaches caches;
        if (!caches.ok()) {
            // Without rtnetlink the kind of link is unknown; a probe still finds out whether the
            // connection works, which "Offline" would hide.
            handOver(NetworkPath{true, false, false});
            pollfd wake{wakeFd_, POLLIN, 0};
            poll(&wake, 1, -1);
            return;
        }
        handOver(classifier_.classify(caches.routedInterfaces()));
        for (;;) {
            pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {caches.fd(), POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            if (!caches.update()) break;  // messages were lost: start again from a fresh dump
            handOver(classifier_.classify(caches.routedInterfaces()));
        }
    }
}

}  // namespace kestrune
