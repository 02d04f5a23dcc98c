// The monitor on real threads: the libcurl session against the loopback server, a thread per probe,
// a real path queue, and a main queue this test drains. The sanitizer builds run it too.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/connection/connection_monitor.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/thread_background_tasks.h"
#include "support/connection_fakes.h"
#include "support/https_test_server.h"
#include "support/threaded_queues.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace kestrune::testing;

class ConnectionMonitorThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << "the loopback HTTPS server did not start"; }

    void makeMonitor(const std::string& path, std::chrono::milliseconds timeout) {
        CurlHttpSession::Options options;
        options.caFile = server.caFile();
        options.timeout = timeout;
        session = std::make_unique<CurlHttpSession>(options);
        monitor = std::make_unique<ConnectionMonitor>(ConnectionMonitor::Ports{
            dispatch, pathMonitor, *session, runLoop, tasks, clock, server.url(path)});
    }
    void deliver(const NetworkPath& path) { pathMonitor.deliver(path); }
    // Drains the main queue until a reading newer than `count` readings has been published.
    bool awaitReading(int count) {
        return dispatch.main.runUntil([&] { return published > count; }, 60s);
    }

    HttpsTestServer server;
    ThreadedTestDispatch dispatch;
    FakePathMonitor pathMonitor;
    ManualRunLoop runLoop;
    SystemTestClock clock;
    // Declared after what its tasks use, so it joins them first.
    std::unique_ptr<CurlHttpSession> session;
    ThreadBackgroundTasks tasks;
    std::unique_ptr<ConnectionMonitor> monitor;
    int published = 0;
};

TEST_F(ConnectionMonitorThreadsTest, ProbesFiveTimesInARowAndNeverOverlaps) {
    makeMonitor("/cdn-cgi/trace", 5000ms);
    monitor->observe([&] { ++published; });
    deliver(wifiPath);
    ASSERT_TRUE(dispatch.main.runUntil([&] { return server.traces() > 0; }, 30s));
    runLoop.tick();
    deliver(wiredPath);  // arrives while the probe runs: it neither starts one nor changes this reading
    ASSERT_TRUE(awaitReading(0));

    const auto reading = *monitor->reading();
    EXPECT_EQ(reading.link, "Wi-Fi");
    EXPECT_EQ(reading.stats.lossPercent, 0);
    EXPECT_TRUE(reading.stats.medianMs);
    EXPECT_TRUE(reading.stats.jitterMs);
    EXPECT_EQ(reading.quality(), ConnectionQuality::good);
    dispatch.main.runPending(200ms);
    EXPECT_EQ(server.traces(), 5);

    runLoop.tick();
    ASSERT_TRUE(awaitReading(1));
    EXPECT_EQ(monitor->reading()->link, "Wired");
    EXPECT_EQ(server.traces(), 10);
}

TEST_F(ConnectionMonitorThreadsTest, AnEndlessBodyIsAMissingTimeAndTheNextProbeStillRuns) {
    makeMonitor("/endless", 300ms);
    monitor->observe([&] { ++published; });
    deliver(wiredPath);
    ASSERT_TRUE(awaitReading(0));
    EXPECT_EQ(monitor->reading()->stats.lossPercent, 100);
    EXPECT_EQ(monitor->reading()->summary(), "Wired, Offline");
    runLoop.tick();
    EXPECT_TRUE(awaitReading(1));
}

TEST_F(ConnectionMonitorThreadsTest, QuittingAbandonsAProbeInFlight) {
    makeMonitor("/silent", 5000ms);  // five silent requests would take 25 s
    const long before = server.connections();
    deliver(wifiPath);
    // Wait until the first request is really out (the count's own connections are counted too).
    ASSERT_TRUE(dispatch.main.runUntil([&] { return server.connections() - before >= 3; }, 30s));

    const auto start = std::chrono::steady_clock::now();
    monitor.reset();
    session->abort();
    tasks.joinAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    dispatch.main.runPending();  // the abandoned probe's reading finds no monitor
}

}  // namespace
}  // namespace kestrune
