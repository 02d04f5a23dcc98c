#include "platform/net/netlink_path_monitor.h"

#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/link.h>
#include <netlink/route/route.h>
#include <netlink/socket.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/dispatch/thread_name.h"
#include "platform/net/path_settler.h"

namespace kestrune {

namespace {

using Steady = std::chrono::steady_clock;

// What the path is made of, read afresh from the kernel.
struct Facts {
    std::vector<std::string> routed;  // interfaces up with carrier under a default route of the main table
    std::set<int> routedIndexes;
    // One entry per usable default route and next hop: the family, interface and gateway. Any change
    // here is a change of network, even where the kind of link stays the same.
    std::set<std::string> network;
};

class Socket {
public:
    Socket() : sock_(nl_socket_alloc()) {
        if (sock_ && nl_connect(sock_, NETLINK_ROUTE) < 0) {
            nl_socket_free(sock_);
            sock_ = nullptr;
        }
    }
    ~Socket() {
        if (sock_) nl_socket_free(sock_);  // closes it too
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    nl_sock* get() const { return sock_; }

private:
    nl_sock* sock_;
};

struct CacheFree {
    void operator()(nl_cache* cache) const { nl_cache_free(cache); }
};
using Cache = std::unique_ptr<nl_cache, CacheFree>;

// A dump the kernel interrupted because something changed while it ran is simply asked for again.
template <typename Alloc>
Cache dump(Alloc alloc) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        nl_cache* cache = nullptr;
        if (alloc(&cache) >= 0) return Cache(cache);
    }
    return nullptr;
}

std::optional<Facts> readFacts(nl_sock* sock) {
    // Only the AF_UNSPEC object of a link carries its state; the kernel also reports per-family objects
    // (IPv6, bridge) for the same index, which must not stand in for it.
    const Cache links = dump([&](nl_cache** c) { return rtnl_link_alloc_cache(sock, AF_UNSPEC, c); });
    if (!links) return std::nullopt;
    std::map<int, std::string> usable;
    for (nl_object* o = nl_cache_get_first(links.get()); o; o = nl_cache_get_next(o)) {
        auto* link = reinterpret_cast<rtnl_link*>(o);
        const unsigned flags = rtnl_link_get_flags(link);
        if (rtnl_link_get_family(link) == AF_UNSPEC && (flags & IFF_UP) && (flags & IFF_LOWER_UP) &&
            rtnl_link_get_name(link))
            usable[rtnl_link_get_ifindex(link)] = rtnl_link_get_name(link);
    }

    const Cache routes = dump([&](nl_cache** c) { return rtnl_route_alloc_cache(sock, AF_UNSPEC, 0, c); });
    if (!routes) return std::nullopt;
    Facts facts;
    for (nl_object* o = nl_cache_get_first(routes.get()); o; o = nl_cache_get_next(o)) {
        auto* route = reinterpret_cast<rtnl_route*>(o);
        const int family = rtnl_route_get_family(route);
        nl_addr* dst = rtnl_route_get_dst(route);
        if ((family != AF_INET && family != AF_INET6) || rtnl_route_get_table(route) != RT_TABLE_MAIN ||
            rtnl_route_get_type(route) != RTN_UNICAST || (dst && nl_addr_get_prefixlen(dst) != 0))
            continue;
        for (int i = 0; i < rtnl_route_get_nnexthops(route); ++i) {
            rtnl_nexthop* hop = rtnl_route_nexthop_n(route, i);
            const int index = rtnl_route_nh_get_ifindex(hop);
            const auto link = usable.find(index);
            if (link == usable.end()) continue;
            char gateway[INET6_ADDRSTRLEN + 8] = "";
            if (nl_addr* via = rtnl_route_nh_get_gateway(hop)) nl_addr2str(via, gateway, sizeof gateway);
            facts.network.insert(std::to_string(family) + ' ' + std::to_string(index) + ' ' + link->second +
                                 ' ' + gateway);
            if (facts.routedIndexes.insert(index).second) facts.routed.push_back(link->second);
        }
    }
    return facts;
}

// What one burst of messages said, before the facts are read again.
struct Burst {
    const std::set<int>* routedIndexes = nullptr;
    bool any = false;
    bool lost = false;  // an interface under a default route went down, lost its carrier or went away
};

int onMessage(nl_msg* msg, void* arg) {
    auto* burst = static_cast<Burst*>(arg);
    const nlmsghdr* header = nlmsg_hdr(msg);
    burst->any = true;
    if ((header->nlmsg_type == RTM_NEWLINK || header->nlmsg_type == RTM_DELLINK) &&
        nlmsg_datalen(header) >= static_cast<int>(sizeof(ifinfomsg))) {
        const auto* info = static_cast<const ifinfomsg*>(nlmsg_data(header));
        const bool usable = header->nlmsg_type == RTM_NEWLINK && (info->ifi_flags & IFF_UP) &&
                            (info->ifi_flags & IFF_LOWER_UP);
        if (info->ifi_family == AF_UNSPEC && !usable && burst->routedIndexes->count(info->ifi_index))
            burst->lost = true;
    }
    return NL_OK;
}

// Listens for link and route messages without blocking the watcher.
bool listen(nl_sock* sock, Burst* burst) {
    nl_socket_disable_seq_check(sock);
    return nl_socket_modify_cb(sock, NL_CB_VALID, NL_CB_CUSTOM, &onMessage, burst) >= 0 &&
           nl_socket_add_memberships(sock, RTNLGRP_LINK, RTNLGRP_IPV4_ROUTE, RTNLGRP_IPV6_ROUTE, 0) >= 0 &&
           nl_socket_set_buffer_size(sock, 1 << 20, 0) >= 0 && nl_socket_set_nonblocking(sock) >= 0;
}

enum class Drained { ok, overflow, broken };

Drained drain(nl_sock* sock) {
    // A reference of its own to the socket's callbacks, given back when done.
    const std::unique_ptr<nl_cb, void (*)(nl_cb*)> callbacks(nl_socket_get_cb(sock), &nl_cb_put);
    for (;;) {
        const int n = nl_recvmsgs_report(sock, callbacks.get());
        if (n > 0) continue;
        if (n == 0 || n == -NLE_AGAIN) return Drained::ok;
        if (n == -NLE_NOMEM) return Drained::overflow;  // the kernel dropped messages: the buffer was full
        return Drained::broken;
    }
}

}  // namespace

NetlinkPathMonitor::NetlinkPathMonitor(std::string sysfsNetRoot) : classifier_(std::move(sysfsNetRoot)) {}

NetlinkPathMonitor::~NetlinkPathMonitor() {
    cancel();
}

void NetlinkPathMonitor::setUpdateHandler(std::function<void(const NetworkPath&)> handler) {
    handler_ = std::move(handler);
}

void NetlinkPathMonitor::setNetworkChangeHandler(std::function<void()> handler) {
    networkChanged_ = std::move(handler);
}

void NetlinkPathMonitor::start() {
    if (watcher_.joinable()) return;
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
    syncFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ == -1 || syncFd_ == -1) {
        for (int* fd : {&wakeFd_, &syncFd_}) {
            if (*fd != -1) close(*fd);
            *fd = -1;
        }
        // Without a way to stop a watcher, none is started: one path of unknown kind lets probes run.
        if (handler_) handler_(NetworkPath{true, false, false});
        return;
    }
    watcher_ = std::thread([this, handler = handler_, changed = networkChanged_] {
        nameThisThread("kestrune.path");
        watch(handler, changed);
    });
}

void NetlinkPathMonitor::cancel() {
    if (!watcher_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
    watcher_.join();
    close(wakeFd_);
    close(syncFd_);
    wakeFd_ = syncFd_ = -1;
}

bool NetlinkPathMonitor::sync(std::chrono::milliseconds limit) {
    if (!watcher_.joinable()) return false;
    std::unique_lock lock(syncMutex_);
    const std::uint64_t ticket = ++syncRequested_;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(syncFd_, &one, sizeof one);
    return synced_.wait_for(lock, limit, [&] { return syncDone_ >= ticket; });
}

void NetlinkPathMonitor::acknowledge(std::uint64_t request) {
    {
        std::lock_guard lock(syncMutex_);
        syncDone_ = std::max(syncDone_, request);
    }
    synced_.notify_all();
}

std::uint64_t NetlinkPathMonitor::takeSyncRequest() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = read(syncFd_, &count, sizeof count);
    std::lock_guard lock(syncMutex_);
    return syncRequested_;
}

void NetlinkPathMonitor::waitForCancel() {
    for (;;) {
        pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {syncFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[0].revents) return;
        if (fds[1].revents) acknowledge(takeSyncRequest());
    }
}

void NetlinkPathMonitor::watch(std::function<void(const NetworkPath&)> handler,
                               std::function<void()> networkChanged) {
    PathSettler settler(settleTime, longestSettle);
    auto handOver = [&](const std::optional<NetworkPath>& path) {
        if (path && handler) handler(*path);
    };

    Facts facts;
    bool first = true;
    std::uint64_t syncWaiting = 0;  // the latest sync request, answered once nothing is settling
    for (;;) {
        Socket events;
        Socket dumps;
        Burst burst{&facts.routedIndexes};
        if (!events.get() || !dumps.get() || !listen(events.get(), &burst)) {
            // Without rtnetlink the kind of link is unknown; a probe still finds out whether the
            // connection works, which "Offline" would hide.
            handOver(settler.handOver(NetworkPath{true, false, false}));
            return waitForCancel();
        }

        bool readNeeded = true;
        bool changed = !first;  // a socket lost and opened again may have missed anything
        Steady::time_point retryAt;
        for (;;) {
            const auto now = Steady::now();
            if (readNeeded && now >= retryAt) {
                if (auto fresh = readFacts(dumps.get())) {
                    readNeeded = false;
                    changed = !first && (changed || burst.lost || fresh->network != facts.network);
                    if (changed && networkChanged) networkChanged();
                    const NetworkPath path = classifier_.classify(fresh->routed);
                    for (const NetworkPath& p : settler.read(path, burst.lost, changed, now)) handOver(p);
                    facts = std::move(*fresh);
                    first = changed = burst.lost = false;
                } else {
                    retryAt = now + std::chrono::milliseconds(100);
                }
            }
            handOver(settler.settle(now));
            if (syncWaiting && !readNeeded && !settler.settling()) {
                acknowledge(syncWaiting);
                syncWaiting = 0;
            }

            int timeout = -1;
            if (readNeeded || settler.settling()) {
                const auto until = readNeeded ? retryAt : settler.settledAt();
                timeout = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now()).count()));
            }
            pollfd fds[3] = {
                {wakeFd_, POLLIN, 0}, {nl_socket_get_fd(events.get()), POLLIN, 0}, {syncFd_, POLLIN, 0}};
            if (poll(fds, 3, timeout) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            if (fds[2].revents) {
                syncWaiting = takeSyncRequest();
                readNeeded = true;
            }
            if (fds[1].revents) {
                burst.any = false;
                const Drained drained = drain(events.get());
                if (drained == Drained::broken) break;  // open the sockets again and read afresh
                if (drained == Drained::overflow) changed = true;
                if (burst.any || drained == Drained::overflow) readNeeded = true;
            }
        }
    }
}

}  // namespace kestrune
