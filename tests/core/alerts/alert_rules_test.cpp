// The alert rules on a manual clock: how long a condition must hold, when an alert is re-armed, the
// ten-minute limit, and the texts.
#include "core/alerts/alert_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "fakes/manual_clock.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

struct Machine {
    std::optional<double> cpu = {};
    std::optional<double> hotspot = {};
    std::optional<double> gpu = {};
    std::optional<double> ssd = {};
    std::optional<double> battery = {};
    ThermalState thermal = ThermalState::nominal;
    std::vector<Fan> fans = {};
    std::vector<Sensor> sensors = {};
};

class AlertRulesTest : public ::testing::Test {
protected:
    // One sample of `m` now, then the clock moves on by one sampling interval.
    std::vector<Alert> sample(const Machine& m) {
        Snapshot s(clock.now(), {});
        s.cpu = m.cpu;
        s.cpuHotspot = m.hotspot;
        s.gpu = m.gpu;
        s.ssd = m.ssd;
        s.battery = m.battery;
        auto alerts = rules.sample(s, m.thermal, m.fans, m.sensors, clock.uptime());
        clock.advance(2s);
        return alerts;
    }
    // `count` samples in a row; every alert they raised.
    std::vector<Alert> samples(const Machine& m, int count) {
        std::vector<Alert> all;
        for (int i = 0; i < count; ++i)
            for (auto& a : sample(m)) all.push_back(a);
        return all;
    }
    std::vector<Alert> reading(bool reply, const char* link = "Wi-Fi") {
        ConnectionReading r{link,
                            reply ? ProbeStats{20.0, 3.0, 0} : ProbeStats{std::nullopt, std::nullopt, 100},
                            clock.now()};
        auto alerts = rules.reading(r);
        clock.advance(30s);
        return alerts;
    }
    // CPU hotspot hot long enough to alert, then no alert until it is re-armed.
    std::vector<Alert> hotspotAlertNow() { return samples({.hotspot = 95}, AlertRules::hotSamples); }

    test::ManualClock clock;
    AlertRules rules;
};

TEST_F(AlertRulesTest, ASummaryAlertsOnItsThirdHotSampleInARow) {
    struct Row {
        std::vector<std::optional<double>> hotspot;
        std::size_t alerts;
    };
    const Row rows[] = {
        {{95, 95}, 0},
        {{95, 95, 95}, 1},
        {{90, 90, 90}, 1},                    // the hot threshold itself is hot
        {{95, 95, 89.9, 95, 95}, 0},          // interrupted by one warm sample
        {{95, 95, std::nullopt, 95, 95}, 0},  // and by one without a value (its device asleep)
        {{95, 95, 95, 95, 95, 95, 95}, 1},    // one alert while it lasts
    };
    for (const Row& row : rows) {
        AlertRules fresh;
        rules = fresh;
        std::vector<Alert> all;
        for (const auto& v : row.hotspot)
            for (auto& a : sample({.hotspot = v})) all.push_back(a);
        EXPECT_EQ(all.size(), row.alerts) << ::testing::PrintToString(row.hotspot);
    }
    rules = AlertRules();
    samples({.cpu = 80, .hotspot = 95}, 2);
    const auto alerts = sample({.cpu = 80, .hotspot = 96.44});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (Alert{AlertKind::hot, "hot.cpuHotspot", "CPU hotspot is running hot",
                                "CPU hotspot at 96.4 \u00B0C, hot from 90 \u00B0C.", false}));
}

TEST_F(AlertRulesTest, EachSummaryUsesItsOwnBand) {
    // Storage is hot from 70, the battery from 40: readings that are only warm for a CPU.
    auto alerts = samples({.cpu = 69, .ssd = 70, .battery = 40}, 3);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].condition, "hot.ssd");
    EXPECT_EQ(alerts[1].condition, "hot.battery");
    EXPECT_EQ(alerts[1].body, "Battery at 40.0 \u00B0C, hot from 40 \u00B0C.");
    EXPECT_TRUE(samples({.gpu = 89.9, .ssd = 69.9, .battery = 39.9}, 5).empty());
}

TEST_F(AlertRulesTest, SummariesFollowTheUsersThresholdsAtOnce) {
    AlertOptions options;
    options.heat.set(&Summaries::ssd, 50, 60);
    options.heat.set(&Summaries::cpu, 85, 95);
    rules.setOptions(options);
    // The CPU's new hot is not the GPU's: each summary has its own.
    auto alerts = samples({.cpu = 90, .gpu = 90, .ssd = 60}, 3);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].condition, "hot.gpu");
    EXPECT_EQ(alerts[1].body, "SSD at 60.0 \u00B0C, hot from 60 \u00B0C.");
    // Warm for a CPU is the user's too: a stopped fan at 84 is no news, at 85 it is.
    EXPECT_FALSE(AlertRules::inPlay(Snapshot(clock.now(), {}), ThermalState::nominal, {}, options.heat));
    Snapshot warm(clock.now(), {});
    warm.cpu = 84;
    EXPECT_FALSE(AlertRules::inPlay(warm, ThermalState::nominal, {Fan{}}, options.heat));
    warm.cpu = 85;
    EXPECT_TRUE(AlertRules::inPlay(warm, ThermalState::nominal, {Fan{}}, options.heat));
    // The SSD under its new warm for a minute re-arms it; back at the defaults, 65 is no longer hot.
    samples({.ssd = 49}, 31);
    rules.setOptions(AlertOptions{});
    EXPECT_TRUE(samples({.ssd = 65}, 3).empty());
    EXPECT_EQ(samples({.ssd = 70}, 3).size(), 0u);  // armed, but within ten minutes of the last
}

TEST_F(AlertRulesTest, ReArmedOnlyAfterSixtySecondsBelowWarm) {
    for (int seconds : {59, 60}) {
        rules = AlertRules();
        ASSERT_EQ(hotspotAlertNow().size(), 1u);
        // Hot for a quarter of an hour: the ten-minute limit is long past and still nothing.
        EXPECT_TRUE(samples({.hotspot = 95}, 450).empty());
        // Below warm (70) from the first of these samples to the last, `seconds` apart.
        sample({.hotspot = 69.9});
        clock.advance(std::chrono::seconds(seconds) - 2s);
        sample({.hotspot = 50});
        const auto again = hotspotAlertNow();
        EXPECT_EQ(again.size(), seconds >= 60 ? 1u : 0u) << seconds << " s below warm";
    }
    // Warm but not below it does not re-arm, however long.
    rules = AlertRules();
    hotspotAlertNow();
    samples({.hotspot = 75}, 60);
    EXPECT_TRUE(hotspotAlertNow().empty());
    // Nor does a missing reading (a sleeping device's).
    rules = AlertRules();
    hotspotAlertNow();
    sample({.hotspot = 50});
    samples({.hotspot = std::nullopt}, 40);
    EXPECT_TRUE(hotspotAlertNow().empty());
}

TEST_F(AlertRulesTest, AtMostOneAlertPerSummaryInTenMinutes) {
    const auto first = clock.uptime();
    ASSERT_EQ(hotspotAlertNow().size(), 1u);  // at first + 4 s
    samples({.hotspot = 60}, 31);             // re-armed after 60 s
    // Hot again at once: held back until ten minutes after the first, then told while it lasts.
    std::optional<MonotonicTime> secondAt;
    while (!secondAt && clock.uptime() - first < 15min) {
        const auto now = clock.uptime();
        if (!sample({.hotspot = 95}).empty()) secondAt = now;
    }
    ASSERT_TRUE(secondAt.has_value());
    EXPECT_GE(*secondAt - first, 10min + 4s);
    EXPECT_LT(*secondAt - first, 10min + 6s);
    // Each summary has its own limit.
    EXPECT_EQ(samples({.gpu = 95}, 3).size(), 1u);
}

TEST_F(AlertRulesTest, AStoppedFanAlertsOnlyWhileTheCpuIsWarm) {
    struct Row {
        const char* what;
        double cpu;
        Fan fan;
        int samples;
        const char* summary;  // none: no alert
        const char* body;
    };
    const Row rows[] = {
        {"cool CPU", 69.9, {1, 0, 1200, 6000}, 5, nullptr, nullptr},
        {"two samples", 75, {1, 0, 1200, 6000}, 2, nullptr, nullptr},
        {"warm CPU",
         88,
         {1, 0, 1200, 6000},
         3,
         "Fan 2 stopped",
         "Fan 2 stopped while the CPU is at 88.0 \u00B0C."},
        {"no minimum",
         89,
         {0, 0, 0, 0},
         3,
         "Fan 1 stopped",
         "Fan 1 stopped while the CPU is at 89.0 \u00B0C."},
        {"well under its minimum",
         80,
         {0, 500, 1200, 6000},
         3,
         "Fan 1 too slow",
         "Fan 1 turns at 500 rpm, under its minimum of 1200 rpm, while the CPU is at 80.0 \u00B0C."},
        {"just under its minimum", 80, {0, 1150, 1200, 6000}, 5, nullptr, nullptr},
        {"turning", 89, {0, 2400, 1200, 6000}, 5, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        rules = AlertRules();
        const auto alerts = samples({.cpu = row.cpu, .fans = {row.fan}}, row.samples);
        if (!row.summary) {
            EXPECT_TRUE(alerts.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << row.what;
        EXPECT_EQ(alerts[0].summary, row.summary);
        EXPECT_EQ(alerts[0].body, row.body);
        EXPECT_EQ(alerts[0].condition, "fan." + std::to_string(row.fan.id));
    }
    // The CPU must be warm on each of the three samples.
    rules = AlertRules();
    const Fan stopped{0, 0, 1200, 6000};
    samples({.cpu = 80, .fans = {stopped}}, 2);
    sample({.cpu = 60, .fans = {stopped}});
    EXPECT_TRUE(samples({.cpu = 80, .fans = {stopped}}, 2).empty());
    EXPECT_EQ(sample({.cpu = 80, .fans = {stopped}}).size(), 1u);
    // Told once while it stays stopped; again once it has turned and stopped, ten minutes on.
    EXPECT_TRUE(samples({.cpu = 80, .fans = {stopped}}, 400).empty());
    sample({.cpu = 80, .fans = {{0, 2000, 1200, 6000}}});
    EXPECT_EQ(samples({.cpu = 80, .fans = {stopped}}, 3).size(), 1u);
}

TEST_F(AlertRulesTest, ThermalStateSeriousThenCriticalAndReArmedAfterAMinuteBelow) {
    using T = ThermalState;
    EXPECT_TRUE(samples({.thermal = T::fair}, 3).empty());
    auto alerts = sample({.hotspot = 97, .thermal = T::serious});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(
        alerts[0],
        (Alert{AlertKind::thermal, "thermal", "Hot, performance reduced",
               "The system is slowing the machine down to cool it (CPU hotspot 97.0 \u00B0C).", false}));
    EXPECT_TRUE(samples({.thermal = T::serious}, 5).empty());
    alerts = sample({.thermal = T::critical});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].summary, "Critical, heavy throttling");
    EXPECT_TRUE(alerts[0].urgent);
    EXPECT_TRUE(sample({.thermal = T::serious}).empty());

    for (int seconds : {59, 60}) {
        sample({.thermal = T::fair});
        clock.advance(std::chrono::seconds(seconds) - 2s);
        sample({.thermal = T::nominal});
        EXPECT_EQ(sample({.thermal = T::serious}).size(), seconds >= 60 ? 1u : 0u) << seconds << " s below";
    }
}

TEST_F(AlertRulesTest, OfflineOnTheSecondReadingInARowThenBackWithTheDuration) {
    EXPECT_TRUE(reading(false).empty());
    EXPECT_TRUE(reading(true).empty());   // one offline reading is nothing, nor is its end
    EXPECT_TRUE(reading(false).empty());  // the outage starts here
    auto alerts = reading(false);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (Alert{AlertKind::connection, "connection", "Offline",
                                "No reply from the test server on 2 checks in a row over Wi-Fi.", false}));
    EXPECT_TRUE(reading(false, "Offline").empty());
    clock.advance(4min + 12s - 90s);  // the three offline readings took 90 s
    alerts = reading(true, "Wired");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].condition, "connection");  // replaces the "Offline" one
    EXPECT_EQ(alerts[0].summary, "Back online after 4 min 12 s");
    EXPECT_EQ(alerts[0].body, "Wired, Good 100 (20 ms, jitter 3 ms, loss 0%).");
    // A change of link alone is nothing.
    EXPECT_TRUE(reading(true, "Wi-Fi").empty());
    EXPECT_TRUE(reading(true, "Wired").empty());
}

TEST_F(AlertRulesTest, DurationTexts) {
    EXPECT_EQ(AlertRules::durationText(45s), "45 s");
    EXPECT_EQ(AlertRules::durationText(4min + 12s), "4 min 12 s");
    EXPECT_EQ(AlertRules::durationText(2h + 5min + 9s), "2 h 5 min");
}

TEST_F(AlertRulesTest, OptionsSilenceKindsAndChooseTheUnit) {
    AlertOptions options;
    options.hot = false;
    options.unit = TemperatureUnit::fahrenheit;
    rules.setOptions(options);
    EXPECT_TRUE(hotspotAlertNow().empty());
    auto alerts = samples({.cpu = 88, .hotspot = 95, .fans = {{0, 0, 1200, 6000}}}, 3);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, "Fan 1 stopped while the CPU is at 190.4 \u00B0F.");
    // Switched on while it lasts: told at the next sample.
    options.hot = true;
    rules.setOptions(options);
    alerts = sample({.hotspot = 95});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, "CPU hotspot at 203.0 \u00B0F, hot from 194 \u00B0F.");

    options.enabled = false;
    rules.setOptions(options);
    EXPECT_TRUE(samples({.gpu = 95, .thermal = ThermalState::critical}, 5).empty());
    reading(false);
    EXPECT_TRUE(reading(false).empty());
}

// Every kind reads from its own row: a row with another's key or switch silences the wrong kind.
// A sample the rules could act on must reach them at once; a calm one may wait.
TEST_F(AlertRulesTest, WhatPutsASampleInPlay) {
    const Fan turning{1, 2000, 1200, 6000}, stopped{1, 0, 1200, 6000}, slow{1, 1000, 1200, 6000};
    struct Row {
        const char* what;
        Machine machine;
        bool inPlay;
    };
    const Row rows[] = {
        {"calm", {.cpu = 50, .hotspot = 60, .fans = {turning}}, false},
        {"nothing read", {}, false},
        {"a hot hotspot", {.cpu = 50, .hotspot = 95}, true},
        {"a hot drive", {.ssd = 80}, true},
        {"throttling", {.cpu = 50, .thermal = ThermalState::serious}, true},
        {"warm, not throttling", {.cpu = 50, .thermal = ThermalState::fair}, false},
        {"a fan stopped while the CPU is cool", {.cpu = 40, .fans = {stopped}}, false},
        {"a fan stopped while the CPU is warm", {.cpu = 75, .fans = {stopped}}, true},
        {"a fan slow while the CPU is warm", {.cpu = 75, .fans = {slow}}, true},
    };
    for (const Row& row : rows) {
        Snapshot s(clock.now(), {});
        s.cpu = row.machine.cpu;
        s.cpuHotspot = row.machine.hotspot;
        s.ssd = row.machine.ssd;
        EXPECT_EQ(AlertRules::inPlay(s, row.machine.thermal, row.machine.fans, HeatScale{}), row.inPlay)
            << row.what;
    }
}

TEST(AlertKindInfoTest, EachStoredSwitchSilencesItsOwnKindAndNoOther) {
    std::set<std::string> keys{AlertOptions::enabledKey, TemperatureUnits::key, AlertOptions::slowAboveKey};
    for (const AlertKindInfo& info : AlertKindInfo::all()) {
        EXPECT_TRUE(keys.insert(info.key).second) << info.key << " is stored under twice";
        EXPECT_EQ(&AlertKindInfo::of(info.kind), &info);
        test::MemoryUserDefaults defaults;
        defaults.setString(info.key, "false");
        const AlertOptions options = AlertOptions::read(defaults);
        for (const AlertKindInfo& other : AlertKindInfo::all())
            EXPECT_EQ(options.allows(other.kind), other.kind != info.kind)
                << info.key << " and " << other.key;
    }
    for (const char* key : StoredHeatScale::keys()) EXPECT_TRUE(keys.insert(key).second) << key;
    const auto read = AlertOptions::keys();
    EXPECT_EQ(std::set<std::string>(read.begin(), read.end()), keys);
}

// The user's limits: an NVMe drive watched from 70 °C up, a fan from 1000 rpm down.
const std::string driveKey = "nvme@0000:03:00.0/temp1", fanKey = "nct6798@isa0290/fan2";

Sensor driveAt(double celsius) {
    return {driveKey, celsius, "NVMe drive", false, false, {}, SensorGroup::storage};
}
Sensor hiddenDrive(double celsius) {
    Sensor s = driveAt(celsius);
    s.hidden = true;
    return s;
}
Sensor asleepDrive() {
    Sensor s = driveAt(0);
    s.asleep = true;
    return s;
}
Fan fan(double rpm) {
    return {1, rpm, 0, 3000, "", false, fanKey};
}

class SensorLimitTest : public AlertRulesTest {
protected:
    SensorLimitTest() { rules.setLimits({{driveKey, {70}}, {fanKey, {1000, true}}}); }
    std::vector<Alert> onDrive(const Sensor& s, int count = 1) { return samples({.sensors = {s}}, count); }
    std::vector<Alert> turning(double rpm, int count = 1) { return samples({.fans = {fan(rpm)}}, count); }
};

TEST_F(SensorLimitTest, AlertsOnTheThirdSamplePastTheLimitInARow) {
    struct Row {
        const char* what;
        std::vector<Machine> steps;
        std::vector<std::string> bodies;
    };
    const Machine hot{.sensors = {driveAt(74)}}, cool{.sensors = {driveAt(69.9)}};
    const Machine slow{.fans = {fan(800)}};
    const Row rows[] = {
        {"two hot samples", {hot, hot}, {}},
        {"three", {hot, hot, hot}, {"NVMe drive is at 74 \u00B0C, above your 70 \u00B0C."}},
        {"the limit itself",
         {{.sensors = {driveAt(70)}}, {.sensors = {driveAt(70)}}, {.sensors = {driveAt(70)}}},
         {"NVMe drive is at 70 \u00B0C, above your 70 \u00B0C."}},
        {"one cooler sample between", {hot, hot, cool, hot, hot}, {}},
        {"asleep between", {hot, hot, {.sensors = {asleepDrive()}}, hot, hot}, {}},
        {"hidden between", {hot, hot, {.sensors = {hiddenDrive(74)}}, hot, hot}, {}},
        {"gone between", {hot, hot, {}, hot, hot}, {}},
        {"hidden throughout",
         {{.sensors = {hiddenDrive(90)}}, {.sensors = {hiddenDrive(90)}}, {.sensors = {hiddenDrive(90)}}},
         {}},
        {"once while it lasts",
         {hot, hot, hot, hot, hot, hot, hot},
         {"NVMe drive is at 74 \u00B0C, above your 70 \u00B0C."}},
        {"a fan under its limit", {slow, slow, slow}, {"Fan 2 is at 800 rpm, below your 1000 rpm."}},
        {"a stopped fan",
         {{.fans = {fan(0)}}, {.fans = {fan(0)}}, {.fans = {fan(0)}}},
         {"Fan 2 is at 0 rpm, below your 1000 rpm."}},
        {"a fan at its limit", {{.fans = {fan(1000)}}, {.fans = {fan(1000)}}, {.fans = {fan(1000)}}}, {}},
    };
    for (const Row& row : rows) {
        AlertRules fresh;
        fresh.setLimits(rules.limits());
        rules = fresh;
        std::vector<std::string> bodies;
        for (const Machine& m : row.steps)
            for (const Alert& a : sample(m)) {
                EXPECT_EQ(a.kind, AlertKind::sensor);
                EXPECT_FALSE(a.urgent);
                bodies.push_back(a.body);
            }
        EXPECT_EQ(bodies, row.bodies) << row.what;
    }
    const auto alerts = onDrive(driveAt(80), 3);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].condition, "sensor." + driveKey);
    EXPECT_EQ(alerts[0].summary, "NVMe drive above your limit");
}

TEST_F(SensorLimitTest, ReArmedAfterAMinuteWellClearOfTheLimitAndAtMostOnceInTenMinutes) {
    ASSERT_EQ(onDrive(driveAt(74), 3).size(), 1u);
    // Not 5 °C under: however long, still not re-armed.
    onDrive(driveAt(65.1), 400);
    EXPECT_TRUE(onDrive(driveAt(74), 3).empty());
    // 5 °C under for a minute, broken by a sample while the drive sleeps: no evidence of cooling.
    onDrive(driveAt(65), 15);
    onDrive(asleepDrive());
    onDrive(driveAt(65), 15);
    EXPECT_TRUE(onDrive(driveAt(74), 3).empty());
    onDrive(driveAt(65), 31);  // 60 s unbroken
    EXPECT_EQ(onDrive(driveAt(74), 3).size(), 1u);

    // Re-armed within ten minutes of the last alert: held back until they have passed.
    onDrive(driveAt(60), 31);
    EXPECT_TRUE(onDrive(driveAt(74), 3).empty());
    clock.advance(AlertRules::minimumInterval);
    EXPECT_EQ(onDrive(driveAt(74)).size(), 1u);

    // A fan: re-armed at 10 % over its limit, not under.
    ASSERT_EQ(turning(800, 3).size(), 1u);
    turning(1099, 40);
    EXPECT_TRUE(turning(800, 3).empty());
    clock.advance(AlertRules::minimumInterval);
    turning(1100, 31);
    EXPECT_EQ(turning(800, 3).size(), 1u);
}

TEST_F(SensorLimitTest, AChangedLimitStartsAfreshAnUnchangedOneKeepsItsState) {
    ASSERT_EQ(onDrive(driveAt(74), 3).size(), 1u);
    // Raised while it fires: quiet at 74, and told at once against the new value.
    rules.setLimits({{driveKey, {80}}, {fanKey, {1000, true}}});
    EXPECT_TRUE(onDrive(driveAt(74), 5).empty());
    EXPECT_EQ(onDrive(driveAt(82), 3).size(), 1u);
    // Lowered under the reading: three samples against the new value, not the ones before.
    rules.setLimits({{driveKey, {60}}, {fanKey, {1000, true}}});
    EXPECT_TRUE(onDrive(driveAt(82), 2).empty());
    EXPECT_EQ(onDrive(driveAt(82)).size(), 1u);
    // Set again as it is (another setting changed): nothing starts over.
    rules.setLimits({{driveKey, {60}}, {fanKey, {1000, true}}});
    EXPECT_TRUE(onDrive(driveAt(82), 5).empty());
    // Removed: nothing more.
    rules.setLimits({});
    EXPECT_TRUE(onDrive(driveAt(99), 5).empty());
}

TEST_F(SensorLimitTest, TheKindsSwitchAndTheUnit) {
    AlertOptions options;
    options.sensor = false;
    options.unit = TemperatureUnit::fahrenheit;
    rules.setOptions(options);
    EXPECT_TRUE(onDrive(driveAt(74), 4).empty());
    options.sensor = true;
    rules.setOptions(options);
    const auto alerts = onDrive(driveAt(74));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, "NVMe drive is at 165 \u00B0F, above your 158 \u00B0F.");
}

TEST_F(SensorLimitTest, OnlyALimitAPersonCouldHaveSetHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    rules.setLimits({{"a", {nan}},
                     {"b", {151}},
                     {"c", {-41}},
                     {"d", {0, true}},
                     {"e", {30001, true}},
                     {"f", {nan, true}},
                     {"g", {-40}},
                     {"h", {150}},
                     {"i", {1, true}},
                     {"j", {30000, true}}});
    const SensorLimits kept = rules.limits();
    std::vector<std::string> keys;
    for (const auto& [key, limit] : kept) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"g", "h", "i", "j"}));
}

// The sampling queue lets a sample wait unless some rule could act on it: a sensor at its limit must not.
TEST_F(SensorLimitTest, WhatPutsASampleInPlayForALimit) {
    const SensorLimits limits = rules.limits();
    struct Row {
        const char* what;
        Machine machine;
        bool inPlay;
    };
    const Row rows[] = {
        {"under the limit", {.sensors = {driveAt(69.9)}}, false},
        {"at it", {.sensors = {driveAt(70)}}, true},
        {"hidden over it", {.sensors = {hiddenDrive(80)}}, false},
        {"asleep", {.sensors = {asleepDrive()}}, false},
        {"a fan over its limit", {.fans = {fan(1000)}}, false},
        {"a fan under it", {.fans = {fan(999)}}, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AlertRules::inPlay(limits, row.machine.sensors, row.machine.fans), row.inPlay) << row.what;
    EXPECT_FALSE(AlertRules::inPlay(SensorLimits{}, {driveAt(99)}, {fan(0)}));
}

// Slow is the user's word: the median latency above the limit they set, and only then.
TEST_F(AlertRulesTest, ASlowConnectionOnThirdReadingAboveTheUsersLimitReArmedAfterTwoUnder) {
    const std::optional<double> offline;
    auto slowAlerts = [this](const std::vector<std::optional<double>>& medians) {
        std::vector<std::string> bodies;
        for (const auto& ms : medians) {
            ConnectionReading r{"Wi-Fi",
                                ms ? ProbeStats{ms, 3.0, 0} : ProbeStats{std::nullopt, std::nullopt, 100},
                                clock.now()};
            for (const Alert& a : rules.reading(r))
                if (a.condition == "connection.slow") bodies.push_back(a.body);
            clock.advance(30s);
        }
        return bodies;
    };
    EXPECT_TRUE(slowAlerts({900, 900, 900, 900}).empty());  // no limit set: never

    struct Row {
        const char* what;
        std::vector<std::optional<double>> medians;
        std::size_t alerts;
    };
    const Row rows[] = {
        {"two", {250, 250}, 0},
        {"three", {250, 250, 250}, 1},
        {"at the limit", {200, 200, 200}, 0},
        {"offline between", {250, 250, offline, 250, 250}, 0},
        {"once while it lasts", {250, 250, 250, 250, 250, 250}, 1},
        {"one under is not enough", {250, 250, 250, 150, 250, 250, 250}, 1},
        {"two under re-arm", {250, 250, 250, 150, 150, 250, 250, 250}, 2},
        {"offline between the two", {250, 250, 250, 150, offline, 150, 250, 250, 250}, 1},
    };
    AlertOptions options;
    options.slowAboveMs = 200;
    for (const Row& row : rows) {
        rules = AlertRules(options);
        EXPECT_EQ(slowAlerts(row.medians).size(), row.alerts) << row.what;
    }
    rules = AlertRules(options);
    EXPECT_EQ(slowAlerts({250, 250, 250.4}),
              std::vector<std::string>{
                  "Median latency 250 ms on 3 checks in a row over Wi-Fi, above your 200 ms."});
    options.connection = false;
    rules = AlertRules(options);
    EXPECT_TRUE(slowAlerts({250, 250, 250}).empty());
}

TEST(AlertOptionsTest, TheSlowConnectionLimitIsWholeMillisecondsOrNone) {
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"200", 200},
        {"1", 1},
        {"10000", 10000},
        {"0", std::nullopt},
        {"10001", std::nullopt},
        {"-5", std::nullopt},
        {"2e2", std::nullopt},
        {" 200", std::nullopt},
        {"200ms", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, limit] : rows) {
        test::MemoryUserDefaults defaults;
        defaults.setString(AlertOptions::slowAboveKey, stored);
        EXPECT_EQ(AlertOptions::read(defaults).slowAboveMs, limit) << stored;
    }
}

}  // namespace
}  // namespace kestrune
