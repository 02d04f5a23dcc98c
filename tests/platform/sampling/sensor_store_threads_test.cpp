// The store on real threads: the sampling queue is a thread of its own and results cross to this
// thread, the main one, through a plain task list. The sanitizer builds run this under ThreadSanitizer.
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/clock/system_clock.h"
#include "platform/dispatch/main_task_queue.h"
#include "platform/dispatch/thread_dispatch.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

struct SimulatedRig {
    SimulatedRig() { iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine)); }
    SensorStore::Ports ports() { return {controller, dispatch, clock, systemInfo, defaults}; }

    SystemClock clock;
    std::shared_ptr<SimulatedMachine> machine = std::make_shared<SimulatedMachine>(clock);
    StandInIOKit iokit;
    SmcSensors controller{iokit};
    MainTaskQueue main;
    ThreadDispatch dispatch{main};
    SimulatedSystemInfo systemInfo{*machine};
    test::MemoryUserDefaults defaults;
};

TEST(SensorStoreThreadsTest, SamplesOnItsQueueAndAppliesOnTheMainThread) {
    SimulatedRig rig;
    SensorStore store(rig.ports());
    EXPECT_EQ(store.chip(), "M2 Pro");
    int notices = 0;
    store.observe([&] { ++notices; });
    store.setPinned("TB0T", true);  // main-thread work while the queue samples

    // The first sample comes at once, the second two seconds later; only a hang fails.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (store.history().size() < 2 && std::chrono::steady_clock::now() < giveUp)
        if (rig.main.waitForTask(1s)) rig.main.drain();
    ASSERT_EQ(store.history().size(), 2u);
    EXPECT_EQ(notices, 3);
    EXPECT_GT(store.sensors().size(), 40u);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_EQ(store.fans().size(), 2u);
    EXPECT_LT(store.history()[0].date, store.history()[1].date);
}

TEST(SensorStoreThreadsTest, GoesAwayCleanlyWithASampleInFlight) {
    SimulatedRig rig;
    for (int i = 0; i < 5; ++i) {
        int notices = 0;
        {
            SensorStore store(rig.ports());
            store.observe([&] { ++notices; });
            if (i % 2) rig.main.waitForTask(1s);  // sometimes the result is already queued
        }
        rig.main.drain();  // results of the gone store are dropped
        EXPECT_EQ(notices, 0);
    }
}

// What the queue holds back is handed over at quit, to go through the main queue with its notices.
TEST(SensorStoreThreadsTest, WhatWaitsOnTheQueueIsHandedOverAtQuit) {
    SimulatedRig rig;
    SensorStore store(rig.ports());
    auto held = std::make_shared<std::atomic<int>>(0);
    store.heed("nothing", [held](const SensorState&, const SensorState&) {
        ++*held;
        return false;
    });
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (*held == 0 && std::chrono::steady_clock::now() < giveUp)
        if (rig.main.waitForTask(100ms)) rig.main.drain();
    ASSERT_GT(held->load(), 0);
    rig.main.drain();
    const std::size_t applied = store.history().size();

    ASSERT_TRUE(store.handOver(30s));
    while (rig.main.drain() > 0) {
    }
    EXPECT_GT(store.history().size(), applied);
}

}  // namespace
}  // namespace kestrune
