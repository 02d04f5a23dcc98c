// The monitor on real threads: the libcurl session against the loopback server, a thread per probe,
// path updates from a thread of their own, and a main queue this test drains. The sanitizer builds run it
// too.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/connection/connection_monitor.h"
#include "fakes/connection_fakes.h"
#include "platform/clock/system_clock.h"
#include "platform/dispatch/thread_dispatch.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/thread_background_tasks.h"
#include "support/https_test_server.h"
#include "support/main_queue_pump.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace kestrune::test;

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
    // From a thread of its own, as the real monitor's watcher calls.
    void deliver(const NetworkPath& path) {
        std::thread watcher([&] { pathMonitor.deliver(path); });
        watcher.join();
    }
    // Drains the main queue until a reading newer than `count` readings has been published.
    bool awaitReading(int count) {
        return drainUntil(
            main, [&] { return published > count; }, 60s);
    }

    HttpsTestServer server;
    MainTaskQueue main;
    ThreadDispatch dispatch{main};
    FakePathMonitor pathMonitor;
    ManualRunLoop runLoop;
    SystemClock clock;
    // Declared after what its tasks use, so it joins them first.
    std::unique_ptr<CurlHttpSession> session;
    ThreadBackgroundTasks tasks;
    std::unique_ptr<ConnectionMonitor> monitor;
    int published = 0;
};

TEST_F(ConnectionMonitorThreadsTest, ProbesFiveTimesInARowAndNeverOverlaps) {
    makeMonitor("/gate", 5000ms);
    monitor->observe([&] { ++published; });
    deliver(wifiPath);
    // The first request is held at the server's gate, so the probe is surely running for what follows.
    ASSERT_TRUE(drainUntil(
        main, [&] { return server.requests() > 0; }, 30s));
    runLoop.tick();
    runLoop.tick();
    deliver(wiredPath);       // neither starts a probe nor changes this one's link
    bool handedOver = false;  // the wired name is on the main queue ahead of this marker
    dispatch.asyncMain([&] { handedOver = true; });
    ASSERT_TRUE(drainUntil(
        main, [&] { return handedOver; }, 30s));
    EXPECT_EQ(published, 0);
    ASSERT_TRUE(server.openGate());
    ASSERT_TRUE(awaitReading(0));

    const auto reading = *monitor->reading();
    EXPECT_EQ(reading.link, "Wi-Fi");
    EXPECT_EQ(reading.stats.lossPercent, 0);
    EXPECT_TRUE(reading.stats.medianMs);
    EXPECT_TRUE(reading.stats.jitterMs);
    EXPECT_EQ(reading.quality(), ConnectionQuality::good);
    EXPECT_EQ(server.requests(), 5);

    runLoop.tick();
    ASSERT_TRUE(awaitReading(1));
    EXPECT_EQ(monitor->reading()->link, "Wired");
    EXPECT_EQ(server.requests(), 10);
}

TEST_F(ConnectionMonitorThreadsTest, ARoundTripIsNeverShorterThanTheServersDelay) {
    makeMonitor("/delay/150", 5000ms);  // the server waits 150 ms before each answer
    monitor->observe([&] { ++published; });
    deliver(wifiPath);
    ASSERT_TRUE(awaitReading(0));
    const auto& stats = monitor->reading()->stats;
    EXPECT_EQ(stats.lossPercent, 0);
    ASSERT_TRUE(stats.medianMs);
    EXPECT_GE(*stats.medianMs, 150);
    EXPECT_LT(*stats.medianMs, 150 + 3000);  // loose: the machine is shared and may be slow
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
    deliver(wifiPath);
    ASSERT_TRUE(drainUntil(
        main, [&] { return server.requests() > 0; }, 30s));  // one is out

    const auto start = std::chrono::steady_clock::now();
    monitor.reset();
    session->abort();
    tasks.joinAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    main.drain();  // the abandoned probe's reading finds no monitor
}

}  // namespace
}  // namespace kestrune
