#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/connection/connection_monitor.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/path_classifier.h"
#include "support/network_namespace.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

TEST(PathClassifierTest, NamesTheKindOfEachInterfaceFromSysfs) {
    const PathClassifier classifier(KESTRUNE_TEST_DATA "/sysfs-net");
    struct Case {
        std::string interface;
        PathClassifier::Kind kind;
    };
    using K = PathClassifier::Kind;
    const Case cases[] = {
        {"wlp2s0", K::wifi},
        {"wlan0", K::wifi},  // phy80211; DEVTYPE=wlan alone
        {"enp3s0", K::wiredEthernet},
        {"enx001122334455", K::wiredEthernet},  // PCI; USB adapter
        {"docker0", K::other},
        {"veth1a2b", K::other},
        {"tun0", K::other},
        {"wg0", K::other},
        {"wwan0", K::other},
        {"ib0", K::other},  // a device, but not Ethernet
        {"missing0", K::other},
        {"..", K::other},
        {"../sysfs-net/enp3s0", K::other},
    };
    for (const auto& c : cases) EXPECT_EQ(classifier.kindOf(c.interface), c.kind) << c.interface;
}

TEST(PathClassifierTest, ThePathUsesWhatItsDefaultRoutesGoThrough) {
    const PathClassifier classifier(KESTRUNE_TEST_DATA "/sysfs-net");
    struct Case {
        std::vector<std::string> routed;
        const char* link;
    };
    const Case cases[] = {
        {{}, "Offline"},  // no default route (or its interface is down)
        {{"wlp2s0"}, "Wi-Fi"},
        {{"enp3s0"}, "Wired"},
        {{"docker0"}, "Other"},
        {{"wg0", "enp3s0"}, "Wired"},     // a VPN beside the real link
        {{"enp3s0", "wlp2s0"}, "Wi-Fi"},  // both: Wi-Fi wins
        {{"tun0", "veth1a2b"}, "Other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionMonitor::linkName(classifier.classify(c.routed)), c.link)
            << ::testing::PrintToString(c.routed);
}

// Link names as the real monitor hands them over, collected from its watcher thread.
class LinkNames {
public:
    void add(const NetworkPath& path) {
        {
            std::lock_guard lock(mutex_);
            names_.push_back(ConnectionMonitor::linkName(path));
        }
        changed_.notify_all();
    }
    // Waits (bounded) until the latest name is `name`.
    bool waitFor(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 15s, [&] { return !names_.empty() && names_.back() == name; });
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex_);
        return names_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
};

TEST(NetlinkPathMonitorTest, FollowsDefaultRoutesInANamespaceOfItsOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
    test::NetworkNamespace ns;
    ASSERT_TRUE(ns.ok());
    ASSERT_TRUE(ns.ip({"link", "add", "kt0", "type", "veth", "peer", "name", "kt1"}));
    ASSERT_TRUE(ns.ip({"addr", "add", "10.77.0.1/24", "dev", "kt0"}));
    ASSERT_TRUE(ns.ip({"link", "set", "kt0", "up"}));
    ASSERT_TRUE(ns.ip({"link", "set", "kt1", "up"}));

    LinkNames names;
    NetlinkPathMonitor monitor;  // the real sysfs: a veth is neither Wi-Fi nor wired
    monitor.setUpdateHandler([&](const NetworkPath& path) { names.add(path); });
    ASSERT_TRUE(ns.enter());
    monitor.start();
    ns.leave();

    EXPECT_TRUE(names.waitFor("Offline"));
    ASSERT_TRUE(ns.ip({"route", "add", "default", "via", "10.77.0.2", "dev", "kt0"}));
    EXPECT_TRUE(names.waitFor("Other"));
    ASSERT_TRUE(ns.ip({"link", "set", "kt1", "down"}));  // kt0 loses its carrier
    EXPECT_TRUE(names.waitFor("Offline"));
    ASSERT_TRUE(ns.ip({"link", "set", "kt1", "up"}));
    EXPECT_TRUE(names.waitFor("Other"));
    ASSERT_TRUE(ns.ip({"route", "del", "default"}));
    EXPECT_TRUE(names.waitFor("Offline"));
    if (ns.ip({"-6", "route", "add", "default", "dev", "kt0"})) {
        EXPECT_TRUE(names.waitFor("Other"));
        ASSERT_TRUE(ns.ip({"-6", "route", "del", "default", "dev", "kt0"}));
        EXPECT_TRUE(names.waitFor("Offline"));
    }
    monitor.cancel();

    // Only changes are handed over.
    const auto all = names.all();
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_NE(all[i], all[i - 1]);
}

}  // namespace
}  // namespace kestrune
