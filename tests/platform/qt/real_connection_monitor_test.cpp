// The monitor with every real adapter: the rtnetlink path monitor, the libcurl session against the
// loopback HTTPS server, probe threads, the Qt timer and the Qt main queue.
#include <gtest/gtest.h>
#include <unistd.h>
#include <QtTest/QTest>

#include <fstream>
#include <memory>
#include <optional>

#include "core/connection/connection_monitor.h"
#include "platform/clock/system_clock.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "support/core_test_app.h"
#include "support/https_test_server.h"
#include "support/network_namespace.h"

namespace kestrune {
namespace {

using namespace kestrune::test;

bool hostHasIpv4DefaultRoute() {
    std::ifstream routes("/proc/net/route");
    std::string name, destination, rest;
    std::getline(routes, rest);  // header
    while (routes >> name >> destination && std::getline(routes, rest))
        if (destination == "00000000") return true;
    return false;
}

TEST(RealConnectionMonitorTest, AProbeOverEveryRealAdapterEndsWithAGoodReading) {
    coreApp();
    // As root the whole test runs in a namespace of its own with a default route over a veth pair;
    // otherwise on the machine's own path, which then has to be online.
    std::optional<NetworkNamespace> ns;
    if (geteuid() == 0) {
        ns.emplace();
        ASSERT_TRUE(ns->ok());
        ASSERT_TRUE(ns->ip({"link", "add", "kt0", "type", "veth", "peer", "name", "kt1"}));
        ASSERT_TRUE(ns->ip({"addr", "add", "10.77.0.1/24", "dev", "kt0"}));
        ASSERT_TRUE(ns->ip({"link", "set", "kt1", "up"}));
        ASSERT_TRUE(ns->ip({"link", "set", "kt0", "up"}));
        ASSERT_TRUE(ns->ip({"route", "add", "default", "via", "10.77.0.2", "dev", "kt0"}));
        ASSERT_TRUE(ns->enter());  // the server, the watcher and the probe threads start in it
    } else if (!hostHasIpv4DefaultRoute()) {
        GTEST_SKIP() << "no root for a namespace and no default route on this machine";
    }

    {
        HttpsTestServer server;
        ASSERT_TRUE(server.running());
        CurlHttpSession::Options options;
        options.caFile = server.caFile();
        CurlHttpSession session(options);
        QtDispatch dispatch;
        NetlinkPathMonitor pathMonitor;
        QtRunLoop runLoop;
        SystemClock clock;
        ThreadBackgroundTasks tasks;
        {
            ConnectionMonitor monitor(
                {dispatch, pathMonitor, session, runLoop, tasks, clock, server.url("/cdn-cgi/trace")});
            int notices = 0;
            monitor.observe([&] { ++notices; });

            // The first path update names a link, which starts the first probe.
            ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.reading().has_value(); }, 60000));
            const auto& reading = *monitor.reading();
            EXPECT_EQ(notices, 1);
            if (ns) {
                EXPECT_EQ(reading.link, "Other");  // a veth is neither Wi-Fi nor wired
            }
            EXPECT_EQ(reading.stats.lossPercent, 0);  // five times
            EXPECT_TRUE(reading.stats.medianMs);
            EXPECT_TRUE(reading.stats.jitterMs);
            EXPECT_EQ(reading.quality(), ConnectionQuality::good);
            EXPECT_EQ(reading.quality().label(), "Good");
            EXPECT_EQ(server.requests(), 5);
        }
        session.abort();
        tasks.joinAll();
    }
    if (ns) ns->leave();
}

}  // namespace
}  // namespace kestrune
