#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/connection/connection_monitor.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/path_classifier.h"
#include "support/https_test_server.h"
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
    std::string latest() {
        std::lock_guard lock(mutex_);
        return names_.empty() ? "" : names_.back();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> names_;
};

// `ip -batch`: every command in one process, so they follow each other within microseconds.
bool ipBatch(const test::NetworkNamespace& ns, const std::vector<std::string>& commands) {
    char file[] = "/tmp/kestrune-ip-batch-XXXXXX";
    const int fd = mkstemp(file);
    if (fd == -1) return false;
    std::string text;
    for (const auto& c : commands) text += c + "\n";
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const bool ran = written && ns.ip({"-batch", file});
    unlink(file);
    return ran;
}

std::vector<std::string> words(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The namespace holds two veth pairs named like the sysfs fixture's interfaces, so the classifier
// reads enp3s0 as wired and wlp2s0 as Wi-Fi; their peers (…p) stand for the far ends of the cables.
const std::vector<std::string> twoLinks = {
    "link add enp3s0 type veth peer name enp3s0p",
    "link add wlp2s0 type veth peer name wlp2s0p",
    "addr add 10.77.0.1/24 dev enp3s0",
    "addr add 10.78.0.1/24 dev wlp2s0",
    "link set enp3s0p up",
    "link set wlp2s0p up",
    "link set enp3s0 up",
    "link set wlp2s0 up",
};
const std::string wiredRoute = "route add default via 10.77.0.2 dev enp3s0";
const std::string wifiRoute = "route add default via 10.78.0.2 dev wlp2s0 metric 200";

std::vector<std::string> tenQuickFlaps() {
    std::vector<std::string> commands;
    for (int i = 0; i < 10; ++i) {
        commands.push_back("link set enp3s0 down");  // the kernel drops the IPv4 routes on their own
        commands.push_back("link set enp3s0 up");
        commands.push_back(wiredRoute);
    }
    return commands;
}

TEST(NetlinkPathMonitorTest, ReportsEveryStepOfEachSequenceOnAVethPair) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
    struct Step {
        std::vector<std::string> commands;  // one `ip` batch
        const char* link;                   // the latest name handed over once the step has settled
        bool networkChanged;                // kept connections must be dropped
    };
    struct Sequence {
        const char* name;
        std::vector<std::string> setUp;  // after twoLinks
        const char* initial;
        std::vector<Step> steps;
        std::vector<std::string> handedOver;  // every name, in order, from the first on
    };
    const Sequence sequences[] = {
        {"down and up twice",
         {wiredRoute},
         "Wired",
         {{{"link set enp3s0 down"}, "Offline", true},
          {{"link set enp3s0 up"}, "Offline", false},
          {{wiredRoute}, "Wired", true},
          {{"link set enp3s0 down"}, "Offline", true},
          {{"link set enp3s0 up", wiredRoute}, "Wired", true}},
         {"Wired", "Offline", "Wired", "Offline", "Wired"}},
        {"carrier lost and back after a first bounce",
         {wiredRoute},
         "Wired",
         {{{"link set enp3s0 down"}, "Offline", true},
          {{"link set enp3s0 up", wiredRoute}, "Wired", true},
          {{"link set enp3s0p down"}, "Offline", true},  // the route stays; the carrier goes
          {{"link set enp3s0p up"}, "Wired", true}},
         {"Wired", "Offline", "Wired", "Offline", "Wired"}},
        {"link back before its route",
         {wiredRoute},
         "Wired",
         {{{"link set enp3s0 down"}, "Offline", true},
          {{"link set enp3s0 up"}, "Offline", false},  // no route yet: still offline
          {{wiredRoute}, "Wired", true}},              // one change, so one probe
         {"Wired", "Offline", "Wired"}},
        {"route deleted",
         {wiredRoute},
         "Wired",
         {{{"route del default"}, "Offline", true}},
         {"Wired", "Offline"}},
        {"a second interface takes over",
         {wifiRoute},
         "Wi-Fi",
         {{{wiredRoute}, "Wi-Fi", true},  // both: Wi-Fi still names the path
          {{"route del default dev wlp2s0"}, "Wired", true}},
         {"Wi-Fi", "Wi-Fi", "Wired"}},  // the path now uses wired Ethernet too: a change, same name
        {"the same kind of link, another network",
         {wiredRoute},
         "Wired",
         {{{"route replace default via 10.77.0.3 dev enp3s0"}, "Wired", true}},
         {"Wired"}},
        {"ten quick flaps",
         {wiredRoute},
         "Wired",
         {{tenQuickFlaps(), "Wired", true}},
         {"Wired", "Offline", "Wired"}},
        {"an IPv6 default route alone",
         {},
         "Offline",
         {{{"-6 route add default dev wlp2s0"}, "Wi-Fi", true}, {{"link set wlp2s0p down"}, "Offline", true}},
         {"Offline", "Wi-Fi", "Offline"}},
    };

    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        test::NetworkNamespace ns;
        ASSERT_TRUE(ns.ok());
        auto setUp = twoLinks;
        setUp.insert(setUp.end(), sequence.setUp.begin(), sequence.setUp.end());
        ASSERT_TRUE(ipBatch(ns, setUp));

        LinkNames names;
        std::atomic<int> networkChanges{0};
        NetlinkPathMonitor monitor(KESTRUNE_TEST_DATA "/sysfs-net");
        monitor.setUpdateHandler([&](const NetworkPath& path) { names.add(path); });
        monitor.setNetworkChangeHandler([&] { ++networkChanges; });
        ASSERT_TRUE(ns.enter());
        monitor.start();
        ns.leave();

        ASSERT_TRUE(monitor.sync());
        EXPECT_EQ(names.latest(), sequence.initial);
        EXPECT_EQ(networkChanges, 0);
        for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.commands.front());
            const int changesBefore = networkChanges;
            ASSERT_TRUE(step.commands.size() == 1 ? ns.ip(words(step.commands.front()))
                                                  : ipBatch(ns, step.commands));
            // The kernel's own messages must bring the name about, without a sync...
            EXPECT_TRUE(names.waitFor(step.link)) << "latest: " << names.latest();
            // ...and once everything sent so far has been applied, it must still stand.
            ASSERT_TRUE(monitor.sync());
            EXPECT_EQ(names.latest(), step.link);
            EXPECT_EQ(networkChanges > changesBefore, step.networkChanged);
        }
        monitor.cancel();
        EXPECT_EQ(names.all(), sequence.handedOver);
    }
}

TEST(NetlinkPathMonitorTest, TheFirstRequestAfterAPathChangeOpensANewConnection) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
    test::NetworkNamespace ns;
    ASSERT_TRUE(ns.ok());
    auto setUp = twoLinks;
    setUp.push_back(wiredRoute);
    ASSERT_TRUE(ipBatch(ns, setUp));
    // This thread stays inside for the requests; the server and the watcher start in it.
    ASSERT_TRUE(ns.enter());
    {
        test::HttpsTestServer server;
        ASSERT_TRUE(server.running());
        CurlHttpSession::Options options;
        options.caFile = server.caFile();
        CurlHttpSession session(options);
        LinkNames names;
        NetlinkPathMonitor monitor(KESTRUNE_TEST_DATA "/sysfs-net");
        monitor.setUpdateHandler([&](const NetworkPath& path) { names.add(path); });
        monitor.setNetworkChangeHandler([&] { session.startFresh(); });  // as the program wires them
        monitor.start();
        ASSERT_TRUE(names.waitFor("Wired"));

        auto probe = [&](const std::string& tag) {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(session.get(server.url("/status/200?" + tag)).statusCode, 200);
        };
        probe("before");
        ASSERT_TRUE(monitor.sync());  // nothing changed: the next probe keeps the connection
        probe("unchanged");
        ASSERT_TRUE(ns.ip({"link", "set", "enp3s0", "down"}));
        ASSERT_TRUE(names.waitFor("Offline"));
        ASSERT_TRUE(ipBatch(ns, {"link set enp3s0 up", wiredRoute}));
        ASSERT_TRUE(names.waitFor("Wired"));
        probe("after");
        monitor.cancel();

        std::map<std::string, std::set<long>> connections;  // by tag
        for (const auto& [connection, path] : server.log())
            connections[path.substr(path.find('?') + 1)].insert(connection);
        ASSERT_EQ(connections.size(), 3u);
        EXPECT_EQ(connections["before"].size(), 1u);
        EXPECT_EQ(connections["before"], connections["unchanged"]);
        ASSERT_EQ(connections["after"].size(), 1u);  // a new one, then kept again
        EXPECT_NE(connections["after"], connections["before"]);
    }
    ns.leave();
}

}  // namespace
}  // namespace kestrune
