/*
 * Drives the connection monitor by hand through fakes for its clock, path watcher, run loop,
 * background tasks and HTTP session, so a test decides when a probe runs and when its reading
 * lands. A link change, a timer tick or a direct call starts a probe, which waits in tasks until
 * it is run; its reading then waits on the main queue until that is drained. Tests therefore call
 * finishProbe before they look at a new reading. Calls, held tasks and requested URLs are read
 * back from the same fakes the monitor works on.
 */
#include "core/connection/connection_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/connection_fakes.h"
#include "support/fake_dispatch.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace kestrune::test;
using Kind = HttpOutcome::Kind;

class ConnectionMonitorTest : public ::testing::Test {
protected:
    // The fields are filled by position, so their order here must follow the struct. The monitor
    // uses the fixture's own fakes and must be gone before the fixture is.
    ConnectionMonitor::Ports ports() {
        return {dispatch, pathMonitor, session, runLoop, tasks, clock, "https://127.0.0.1:1/cdn-cgi/trace"};
    }
    // A path update as it travels: the watcher thread, then the main thread.
    void deliver(const NetworkPath& path) {
        pathMonitor.deliver(path);
        dispatch.drainMain();
    }
    // Runs the held probe and publishes its reading.
    void finishProbe() {
        // The order matters: the probe queues its reading on the main thread, so draining first
        // would leave that reading waiting.
        tasks.runAll();
        dispatch.drainMain();
    }

    // Declared first because dispatch and session are built from it, and members are initialised
    // in declaration order.
    ManualClock clock;
    test::FakeDispatch dispatch{clock};
    FakePathMonitor pathMonitor;
    ScriptedSession session{clock};
    ManualRunLoop runLoop;
    HeldBackgroundTasks tasks;
};

TEST_F(ConnectionMonitorTest, ConstructionFollowsThePathAndSchedulesTheTimerButProbesNothing) {
    ConnectionMonitor monitor(ports());
    // The handler has to be in place before the start, or an early update would reach nobody.
    EXPECT_THAT(pathMonitor.calls, ::testing::ElementsAre("setUpdateHandler", "start"));
    EXPECT_EQ(runLoop.interval, 30s);
    EXPECT_EQ(runLoop.tolerance, 5s);
    EXPECT_TRUE(tasks.held.empty());
    EXPECT_FALSE(monitor.reading());
}

TEST_F(ConnectionMonitorTest, StartingOfflineWaitsForTheTimerAndThenReportsOfflineWithoutARequest) {
    ConnectionMonitor monitor(ports());
    deliver(offlinePath);  // same name as the initial link: nothing starts
    EXPECT_TRUE(tasks.held.empty());
    EXPECT_FALSE(monitor.reading());

    clock.advance(30s);
    runLoop.tick();
    finishProbe();
    ASSERT_TRUE(monitor.reading());
    const auto& r = *monitor.reading();
    EXPECT_EQ(r.link, "Offline");
    EXPECT_FALSE(r.stats.medianMs);
    EXPECT_FALSE(r.stats.jitterMs);
    // No request was made, so the loss is 0 rather than 100; it is the link name that marks this
    // reading as offline.
    EXPECT_EQ(r.stats.lossPercent, 0);
    EXPECT_EQ(r.date, clock.now());
    EXPECT_TRUE(session.urls.empty());
}

TEST_F(ConnectionMonitorTest, ALinkChangeProbesAtOnceAndTheSameLinkAgainDoesNothing) {
    ConnectionMonitor monitor(ports());
    deliver(wifiPath);
    ASSERT_EQ(tasks.held.size(), 1u);
    finishProbe();
    EXPECT_EQ(monitor.reading()->link, "Wi-Fi");
    EXPECT_EQ(session.urls.size(), 5u);

    deliver(wiredPath);
    ASSERT_EQ(tasks.held.size(), 1u);
    finishProbe();
    EXPECT_EQ(monitor.reading()->link, "Wired");

    deliver(wiredPath);
    // Up, not on Wi-Fi, wired: this is named "Wired" again, and an unchanged name starts no probe.
    deliver(NetworkPath{true, false, true});
    EXPECT_TRUE(tasks.held.empty());

    // Going offline publishes an "Offline" reading at once, with no request.
    deliver(offlinePath);
    finishProbe();
    EXPECT_EQ(monitor.reading()->link, "Offline");
    // Two online probes of five requests each; the offline one adds none.
    EXPECT_EQ(session.urls.size(), 10u);
}

TEST_F(ConnectionMonitorTest, NothingStartsASecondProbeWhileOneRunsAndTheReadingKeepsTheStartingLink) {
    ConnectionMonitor monitor(ports());
    deliver(wifiPath);
    ASSERT_EQ(tasks.held.size(), 1u);

    // Two ticks, a link change and a direct call all meet the probe that is still held, and none
    // of them queues another.
    runLoop.tick();
    runLoop.tick();
    deliver(wiredPath);
    monitor.probe();
    EXPECT_EQ(tasks.held.size(), 1u);

    finishProbe();
    EXPECT_EQ(monitor.reading()->link, "Wi-Fi");
    EXPECT_EQ(session.urls.size(), 5u);

    // The change that arrived during the probe is not replayed; the next tick measures the new link.
    EXPECT_TRUE(tasks.held.empty());
    runLoop.tick();
    finishProbe();
    EXPECT_EQ(monitor.reading()->link, "Wired");
}

TEST_F(ConnectionMonitorTest, RunningStaysSetUntilTheReadingIsPublished) {
    ConnectionMonitor monitor(ports());
    deliver(wifiPath);
    tasks.runAll();  // the requests are done; the reading waits on the main queue
    // A tick here must not start a probe although the requests are over, or two readings could be
    // under way at once.
    runLoop.tick();
    EXPECT_TRUE(tasks.held.empty());
    dispatch.drainMain();
    runLoop.tick();
    EXPECT_EQ(tasks.held.size(), 1u);
}

TEST_F(ConnectionMonitorTest, EveryFailureIsAMissingTimeAndAllFiveRequestsAreMade) {
    // A 399 still counts as a reply and a 404 does not, so two of the five succeed and the loss is
    // 3 / 5 = 60 %. With the first success set aside, one time is left and there is no pair to
    // take jitter from.
    session.script = {
        {{Kind::error, 0}, 5000ms}, {{Kind::http, 404}, 30ms}, {{Kind::http, 399}, 40ms},
        {{Kind::nonHttp, 0}, 10ms}, {{Kind::http, 200}, 25ms},
    };
    ConnectionMonitor monitor(ports());
    deliver(wiredPath);
    finishProbe();
    EXPECT_THAT(session.urls, ::testing::Each("https://127.0.0.1:1/cdn-cgi/trace"));
    EXPECT_EQ(session.urls.size(), 5u);
    const auto& stats = monitor.reading()->stats;
    EXPECT_EQ(stats.medianMs, 40);  // 40 and 25: the upper one
    EXPECT_FALSE(stats.jitterMs);
    EXPECT_DOUBLE_EQ(stats.lossPercent, 60);

    // 400 is the lowest status that counts as a failure.
    session.script.assign(5, {{Kind::http, 400}, 10ms});
    runLoop.tick();
    finishProbe();
    EXPECT_FALSE(monitor.reading()->stats.medianMs);
    EXPECT_EQ(monitor.reading()->stats.lossPercent, 100);
    EXPECT_EQ(monitor.reading()->quality(), ConnectionQuality::offline);
}

TEST_F(ConnectionMonitorTest, RoundTripTimesComeFromTheMonotonicClock) {
    session.script = {{{Kind::http, 200}, 120ms},
                      {{Kind::http, 200}, 20ms},
                      {{Kind::http, 200}, 22ms},
                      {{Kind::http, 200}, 21ms},
                      {{Kind::http, 301}, 23ms}};
    ConnectionMonitor monitor(ports());
    deliver(wifiPath);
    finishProbe();
    const auto& r = *monitor.reading();
    // Sorted, the times are 20, 21, 22, 23 and 120, so the slow first request hardly moves the
    // median.
    EXPECT_EQ(r.stats.medianMs, 22);
    EXPECT_DOUBLE_EQ(*r.stats.jitterMs, (2.0 + 1 + 2) / 3);  // the 120 ms set-up is set aside
    EXPECT_EQ(r.summary(), "Wi-Fi, Good 100");
}

TEST_F(ConnectionMonitorTest, ObserversHearBeforeTheReadingIsReplaced) {
    ConnectionMonitor monitor(ports());
    std::vector<bool> hadReading;
    // An observer that reads the monitor inside its callback gets the previous reading: none for
    // the first probe, the first one for the second.
    monitor.observe([&] { hadReading.push_back(monitor.reading().has_value()); });
    deliver(wifiPath);
    finishProbe();
    runLoop.tick();
    finishProbe();
    EXPECT_THAT(hadReading, ::testing::ElementsAre(false, true));
}

TEST_F(ConnectionMonitorTest, DestructionStopsTheTimerAndThePathAndDropsALateReading) {
    // Held by pointer so that it can be destroyed while a probe is held and a link name is queued.
    auto monitor = std::make_unique<ConnectionMonitor>(ports());
    deliver(wifiPath);
    pathMonitor.deliver(wiredPath);  // the wired name waits on the main queue
    monitor.reset();
    EXPECT_EQ(pathMonitor.calls.back(), "cancel");
    EXPECT_FALSE(runLoop.block);

    finishProbe();  // neither the late name nor the reading of the probe in flight touches the monitor
    // The held probe still makes its five requests after the monitor is gone, so what it uses must
    // not belong to the monitor.
    EXPECT_EQ(session.urls.size(), 5u);
}

TEST(ConnectionMonitorLinkNameTest, WifiIsTestedFirst) {
    struct Case {
        NetworkPath path;
        const char* name;
    };
    // The flags are up, Wi-Fi and wired. A path that is down is "Offline" whatever the other two
    // say; after that Wi-Fi wins over wired.
    const Case cases[] = {
        {{false, true, true}, "Offline"}, {{true, true, true}, "Wi-Fi"},   {{true, true, false}, "Wi-Fi"},
        {{true, false, true}, "Wired"},   {{true, false, false}, "Other"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionMonitor::linkName(c.path), c.name);
}

}  // namespace
}  // namespace kestrune
