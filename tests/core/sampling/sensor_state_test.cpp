// A sample with sleeping devices, from the sampling queue's result to what the store publishes and the
// history keeps: the sleeping sensors are listed, marked asleep, and count in nothing.
#include "core/sampling/sensor_state.h"

#include <gtest/gtest.h>

#include "core/history/history_accumulator.h"

namespace kestrune {
namespace {

std::vector<std::string> keys(const std::vector<Sensor>& sensors, bool asleep) {
    std::vector<std::string> out;
    for (const Sensor& s : sensors)
        if (s.asleep == asleep) out.push_back(s.key);
    return out;
}

TEST(SensorStateTest, ASleepingGpuIsListedAsleepAndRecordsNoValue) {
    SampleResult sample;
    sample.sensors = {{"TH00", 41.0},
                      {"Tg00", 0, {}, false, true},
                      {"Tg01", 0, {}, false, true},
                      {"Tp00", 60.0},
                      {"Tp01", 62.0}};
    const Date date = Date::fromUnixSeconds(1'765'800'000);
    const SensorState state = SensorState::of(sample, date, ThermalState::nominal);

    // With no value that could pass for a reading.
    ASSERT_EQ(state.sensors.size(), 5u);
    EXPECT_EQ(state.sensors[1].key, "Tg00");
    EXPECT_EQ(keys(state.sensors, true), (std::vector<std::string>{"Tg00", "Tg01"}));
    EXPECT_FALSE(state.sensors[1].live());
    EXPECT_TRUE(groupAsleep(state.sensors, SensorGroup::gpu));
    EXPECT_FALSE(groupAsleep(state.sensors, SensorGroup::cpu));
    EXPECT_FALSE(groupAsleep(state.sensors, SensorGroup::battery));  // none at all is not asleep
    EXPECT_EQ(state.current.gpu, std::nullopt);
    EXPECT_EQ(state.current.cpu, 61.0);
    EXPECT_EQ(state.current.readings, (Readings{{"TH00", 41.0}, {"Tp00", 60.0}, {"Tp01", 62.0}}));

    // The history: no GPU summary and no minute of a sleeping sensor.
    HistoryAccumulator history;
    history.add(state.current, {}, std::nullopt);
    const HistoryBatch batch = history.take();
    ASSERT_EQ(batch.samples.size(), 1u);
    EXPECT_EQ(batch.samples[0].gpu, std::nullopt);
    for (const auto& minute : batch.minutes) {
        EXPECT_NE(minute.series, HistorySeries::sensor("Tg00"));
        EXPECT_NE(minute.series, "gpu");
    }
}

TEST(SensorStateTest, AGroupIsAsleepOnlyWhenEverySensorShownOfItSleeps) {
    const Sensor asleep{"Tg00", 0, {}, false, true};
    const Sensor awake{"Tg01", 50.0};
    const Sensor hidden{"Tg02", 110.0, {}, true};
    struct Row {
        std::vector<Sensor> sensors;
        bool asleep;
    };
    const Row rows[] = {
        {{asleep}, true},         {{asleep, awake}, false},
        {{asleep, hidden}, true},  // a hidden sensor is not what the group shows
        {{hidden}, false},        {{}, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(groupAsleep(rows[i].sensors, SensorGroup::gpu), rows[i].asleep) << "row " << i;
}

}  // namespace
}  // namespace kestrune
