// A day of the program's life on the simulated machine, on a manual clock: every sample and every probe
// goes through the real store, sampler, SMC client, stand-in service and connection monitor. Whatever
// grows here grows without bound in a user's long session.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <memory>

#include "core/connection/connection_monitor.h"
#include "core/sampling/sampler.h"
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"
#include "fakes/connection_fakes.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "support/fake_dispatch.h"
#include "support/memory_user_defaults.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRUNE_FOREIGN_ALLOCATOR 1  // the sanitizers' allocators do not answer mallinfo2
#endif

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Answers every request at once with 200, so the probe's statistics are made and published each time.
class InstantSession : public HttpSession {
public:
    HttpOutcome get(const std::string&) override {
        ++requests;
        return {HttpOutcome::Kind::http, 200};
    }
    long requests = 0;
};

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

TEST(SoakTest, ADayOfSamplesAndProbesHoldsSteady) {
    test::ManualClock clock;
    test::FakeDispatch dispatch(clock);
    auto machine = std::make_shared<SimulatedMachine>(clock);
    StandInIOKit iokit;
    iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
    SimulatedSystemInfo systemInfo(*machine);
    test::MemoryUserDefaults defaults;

    test::FakePathMonitor path;
    InstantSession session;
    test::ManualRunLoop runLoop;
    test::HeldBackgroundTasks background;

    constexpr int samplesPerHour = 1800, samplesPerProbe = 15, hours = 24;
    std::uint64_t exchangesHourOne = 0, exchangesLastHour = 0;
    [[maybe_unused]] std::size_t heapAfterHourOne = 0;  // unread where a sanitizer owns the heap
    int readings = 0;
    {
        SmcSensors controller(iokit);
        SensorStore store({controller, dispatch, clock, systemInfo, defaults});
        ConnectionMonitor monitor(
            {dispatch, path, session, runLoop, background, clock, "https://soak.invalid/"});
        monitor.observe([&] { ++readings; });
        path.deliver(test::wifiPath);

        for (int hour = 1; hour <= hours; ++hour) {
            const auto exchangesBefore = iokit.exchangeCount();
            for (int s = 0; s < samplesPerHour; ++s) {
                dispatch.advance(2s);
                if (s % samplesPerProbe == 0) {
                    runLoop.tick();
                    background.runAll();
                    dispatch.runUntilIdle();
                }
                ASSERT_FALSE(store.errorMessage()) << *store.errorMessage() << " at hour " << hour;
            }
            const auto exchanges = iokit.exchangeCount() - exchangesBefore;
            if (hour == 1) {
                heapAfterHourOne = heapInUse();
                exchangesHourOne = exchanges;
            } else if (hour > 2) {
                // Discovery and the key that stops answering are behind us after the first hour: from then
                // on every hour costs the same exchanges, so the key-info cache is no longer asked.
                EXPECT_EQ(exchanges, exchangesLastHour) << "hour " << hour;
            }
            exchangesLastHour = exchanges;
        }

        EXPECT_EQ(store.history().size(), SensorStore::historyLimit);
        EXPECT_FALSE(store.sensors().empty());
        ASSERT_TRUE(monitor.reading());
        EXPECT_EQ(monitor.reading()->quality(), ConnectionQuality::good);
        EXPECT_GE(readings, hours * samplesPerHour / samplesPerProbe);
        EXPECT_EQ(session.requests, 5L * readings);
        // 43,200 samples: each steady stretch between two discoveries of the keys (every
        // Sampler::rediscoveryInterval samples) costs the same: keys + 2 + 3 per fan exchanges per
        // sample, and one discovery.
        EXPECT_EQ(exchangesLastHour % (samplesPerHour / Sampler::rediscoveryInterval), 0u);
        EXPECT_GT(exchangesHourOne, exchangesLastHour);
#ifndef KESTRUNE_FOREIGN_ALLOCATOR
        const auto heapAfterDay = heapInUse();
        RecordProperty("heapHourOne", std::to_string(heapAfterHourOne));
        RecordProperty("heapHour24", std::to_string(heapAfterDay));
        EXPECT_LE(heapAfterDay, heapAfterHourOne + 64 * 1024)
            << "heap grew by " << (heapAfterDay - heapAfterHourOne) << " bytes between hour 1 and hour 24";
#endif
    }
}

}  // namespace
}  // namespace kestrune
