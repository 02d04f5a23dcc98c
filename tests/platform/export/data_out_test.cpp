// The data-out surfaces on the simulated machine with a fixed clock: one-sample JSON, the metrics
// file and the stored summaries as CSV, each against a golden file.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/export/csv_table.h"
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"
#include "fakes/manual_clock.h"
#include "platform/export/metrics_file.h"
#include "platform/export/one_shot.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/sources/no_sensors_source.h"
#include "support/child_process.h"
#include "support/memory_user_defaults.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

const fs::path goldenDir = fs::path(KESTRUNE_TEST_DATA) / "export";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares with a golden file; KESTRUNE_UPDATE_GOLDEN=1 rewrites it instead (then review the diff).
void expectGolden(const std::string& actual, const std::string& name) {
    const fs::path path = goldenDir / name;
    if (std::getenv("KESTRUNE_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, readFile(path)) << "golden file " << name;
}

struct SimulatedRig {
    test::ManualClock clock;
    std::shared_ptr<SimulatedMachine> machine;
    StandInIOKit iokit;
    SmcSensors controller{iokit};
    std::unique_ptr<SimulatedSystemInfo> info;
    SimulatedRig() {
        clock.date = Date::fromUnixSeconds(1'765'800'000);  // 2025-12-15 12:00:00 UTC
        machine = std::make_shared<SimulatedMachine>(clock);
        iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
        info = std::make_unique<SimulatedSystemInfo>(*machine);
    }
};

TEST(DataOut, JsonIsOneSampleOfTheSimulatedMachine) {
    SimulatedRig rig;
    const OneShotOutput out = machineJson(rig.controller, *rig.info, rig.clock);
    EXPECT_EQ(out.status, 0);
    expectGolden(out.out, "simulated.json");

    ScratchDir dir;
    std::ofstream(dir / "sample.json") << out.out;
    EXPECT_EQ(test::runChild({"python3", "-c",
                              "import json,sys; d=json.load(open(sys.argv[1])); "
                              "assert len(d['sensors']) >= 50 and d['fans'] and 'error' not in d",
                              (dir / "sample.json").string()},
                             false),
              0);
}

TEST(DataOut, JsonWithoutSensorsSaysWhyAndFails) {
    test::ManualClock clock;
    StandInIOKit iokit;  // no service: a controller's machine whose controller is not there
    SimulatedMachine machine(clock);
    SimulatedSystemInfo info(machine);
    SmcSensors controller(iokit);
    NoSensorsSource none;  // a Linux machine whose drivers offer nothing
    const std::pair<SensorSources*, std::string> cases[] = {
        {&controller, "Sensor access failed: AppleSMC service not found"},
        {&none, NoSensorsSource::message},
    };
    for (const auto& [sources, error] : cases) {
        const OneShotOutput out = machineJson(*sources, info, clock);
        EXPECT_EQ(out.status, 1);
        EXPECT_NE(out.out.find("\"error\": \"" + error + "\""), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("\"sensors\": []"), std::string::npos);
    }
}

TEST(DataOut, MetricsFileIsValidExpositionFormat) {
    SimulatedRig rig;
    auto report = sampleMachine(rig.controller, *rig.info, rig.clock, std::chrono::seconds(10));
    ASSERT_TRUE(report);
    report->connection = ConnectionReading{"Wi-Fi", {23.4, 1.8, 20.0}, rig.clock.now()};
    report->sensors.push_back({{"Tx0z", 30.5}, "A \"quoted\" \\ name\nwith a break", "Other"});
    // Neither a hidden nor a sleeping sensor has a series.
    report->sensors.push_back({{"Tx0y", 118.0, {}, true}, "AUXTIN0 · nct6798", "Other"});
    report->sensors.push_back({{"Tg00", 0, {}, false, true}, "edge · amdgpu", "GPU"});
    // A GPU fan known only by its share of the maximum gives that share, never an rpm.
    report->fans.push_back(Fan{2, 45, 0, 100, "NVIDIA GeForce RTX 3060 fan", true});
    const std::string text = report->metrics();
    expectGolden(text, "simulated.prom");
    // In the JSON both are listed, the sleeping one without a value.
    const std::string json = report->json();
    EXPECT_NE(json.find(R"({"id": 2, "rpm": null, "min_rpm": null, "max_rpm": null, "percent": 45})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"key": "Tx0y", "name": "AUXTIN0 · nct6798", "group": "Other", "celsius": 118, )"
                        R"("hidden": true, "asleep": false})"),
              std::string::npos);
    EXPECT_NE(json.find(R"({"key": "Tg00", "name": "edge · amdgpu", "group": "GPU", "hidden": false, )"
                        R"("asleep": true})"),
              std::string::npos)
        << json;

    ScratchDir dir;
    const fs::path path = dir / "kestrune.prom";
    ASSERT_EQ(MetricsFile::replace(path, text), std::nullopt);
    EXPECT_EQ(readFile(path), text);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              1);  // no leftovers
    EXPECT_NE(MetricsFile::replace(dir / "missing" / "kestrune.prom", text), std::nullopt);

    if (test::runChild({"promtool", "--version"}) != 0) {
        // Without promtool, the format's own rules: every sample line belongs to a declared gauge.
        std::istringstream lines(text);
        std::string line, family;
        for (int n = 1; std::getline(lines, line); ++n) {
            SCOPED_TRACE(line);
            if (line.rfind("# HELP ", 0) == 0) continue;
            if (line.rfind("# TYPE ", 0) == 0) {
                family = line.substr(7, line.find(' ', 7) - 7);
                EXPECT_EQ(line.substr(line.rfind(' ') + 1), "gauge");
                continue;
            }
            EXPECT_EQ(line.rfind(family, 0), 0u);
            EXPECT_NE(line.find(' '), std::string::npos);
        }
        GTEST_SKIP() << "promtool not installed; checked with the small parser";
    }
    EXPECT_EQ(test::runChild({"sh", "-c", "promtool check metrics < \"$1\"", "sh", path.string()}, false), 0);
}

class FixedSystemInfo : public SystemInfo {
public:
    int sysctlByName(const std::string&, void*, std::size_t*) override { return -1; }
    ThermalState thermalState() override { return ThermalState::nominal; }
    std::string machineName() override { return "PRIME Z690-P D4"; }
    Chassis chassis() override { return Chassis::fromSmbios(3); }
};

class WritesNothing : public test::MemoryUserDefaults {
public:
    void setStringArray(const std::string& key, const std::vector<std::string>&) override {
        ADD_FAILURE() << "wrote " << key;
    }
    void setString(const std::string& key, const std::string&) override { ADD_FAILURE() << "wrote " << key; }
};

// The desktop board's Super-I/O floats its unconnected inputs at 108 to 120 °C. Data out names every
// sensor as the sensor list does, marks those inputs and the one the user hid as hidden, leaves them out
// of the summaries and out of the metrics file, and writes nothing to the user's settings.
TEST(DataOut, NamesAndHidesSensorsAsTheWindowDoesOnADesktopBoard) {
    test::ManualClock clock;
    clock.date = Date::fromUnixSeconds(1'765'800'000);
    std::shared_ptr<SourcesProvider> provider =
        test::HwmonFixture::provider(test::hwmonMachine("nct-desktop"));
    // Each sensor by the key an earlier version gave it, as its identity now.
    const auto renames = provider->legacyKeys();
    auto id = [&renames](const std::string& key) { return renames.count(key) ? renames.at(key) : key; };
    FixedSystemInfo info;
    WritesNothing settings;
    settings.arrays[SensorStore::hiddenSensorsKey] = {id("TH01")};  // "Sensor 1 · nvme", hidden in the window
    settings.arrays[SensorStore::pinnedSensorsKey] = {id("Tp00")};
    settings.arrays[StoredSensorNames::key] = {id("Tx00") + "\tCase intake"};  // renamed in the window

    const OneShotOutput out = machineJson(*provider, info, clock, std::chrono::seconds(10), &settings);
    EXPECT_EQ(out.status, 0);
    ScratchDir dir;
    std::ofstream(dir / "sample.json") << out.out;
    // Every name is the driver's but the one the user gave, with the driver's beside it; the summaries are
    // those of the sensors left shown, recomputed here.
    const char* check = R"(
import json, sys
d = json.load(open(sys.argv[1]))
assert d["chassis"] == "desktop", d["chassis"]
names = {s["key"]: s["name"] for s in d["sensors"]}
key = dict(zip(["Tp02", "TH00", "Tx00"], sys.argv[3].split("|")))
assert names[key["Tp02"]] == "Core 4" and names[key["TH00"]] == "Composite · nvme", names
assert names[key["Tx00"]] == "Case intake", names
drivers = {s["key"]: s["driver_name"] for s in d["sensors"] if "driver_name" in s}
assert drivers == {key["Tx00"]: "SYSTIN · nct6798"}, drivers
assert not [n for n in names.values() if n.endswith(" sensor")], names
hidden = sorted(s["key"] for s in d["sensors"] if s["hidden"])
assert hidden == sorted(sys.argv[2].split("|")), hidden
assert all(s["asleep"] is False and "celsius" in s for s in d["sensors"])
shown = [s for s in d["sensors"] if not s["hidden"]]
cpu = [s["celsius"] for s in shown if s["group"] == "CPU"]
ssd = [s["celsius"] for s in shown if s["group"] == "SSD and storage"]
sums = d["summaries"]
assert abs(sums["cpu_celsius"] - sum(cpu) / len(cpu)) < 1e-6 and sums["cpu_hotspot_celsius"] == max(cpu), sums
assert sums["ssd_celsius"] == max(ssd), sums
print(len(d["sensors"]), len(shown))
)";
    std::ofstream(dir / "check.py") << check;
    std::string printed;
    const std::vector<std::string> hidden = {id("TH01"), id("Tp10"), id("Tx01"), id("Tx03"), id("Tx04")};
    std::string hiddenArgument;
    for (const auto& key : hidden) hiddenArgument += (hiddenArgument.empty() ? "" : "|") + key;
    EXPECT_EQ(test::runChildOutput({"python3", (dir / "check.py").string(), (dir / "sample.json").string(),
                                    hiddenArgument, id("Tp02") + "|" + id("TH00") + "|" + id("Tx00")},
                                   &printed),
              0)
        << out.out;
    // As the sensor list: 23 listed, of which the 4 floating inputs and the user's choice are hidden.
    EXPECT_EQ(printed, "23 18\n");

    auto report = sampleMachine(*provider, info, clock, std::chrono::seconds(10), &settings);
    ASSERT_TRUE(report);
    const std::string metrics = report->metrics();
    for (const auto& key : hidden) EXPECT_EQ(metrics.find("key=\"" + key + "\""), std::string::npos) << key;
    EXPECT_NE(metrics.find("kestrune_temperature_celsius{key=\"" + id("Tp02") +
                           "\",name=\"Core 4\",group=\"CPU\"}"),
              std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("{key=\"" + id("Tx00") + "\",name=\"Case intake\","), std::string::npos)
        << metrics;
    const fs::path path = dir / "desktop.prom";
    ASSERT_EQ(MetricsFile::replace(path, metrics), std::nullopt);
    if (test::runChild({"promtool", "--version"}) != 0) GTEST_SKIP() << "promtool not installed";
    EXPECT_EQ(test::runChild({"sh", "-c", "promtool check metrics < \"$1\"", "sh", path.string()}, false), 0);
}

TEST(DataOut, StoredSummariesAsCsv) {
    ScratchDir dir;
    const fs::path path = dir / "history.sqlite";
    test::ManualClock clock;
    clock.date = Date::fromUnixSeconds(1'765'800'000);
    {
        SqliteHistoryDatabase db(path, clock);
        ASSERT_EQ(db.open().state, HistoryDatabase::OpenState::opened);
        HistoryBatch batch;
        // Three samples in the last day, and two older minutes that only the 7-day export reaches.
        for (int i = 0; i < 3; ++i) {
            HistorySample s;
            s.date = Date::fromUnixSeconds(1'765'800'000 - 4 + 2 * i);
            s.cpu = 41.5 + i;
            s.cpuHotspot = 48.0;
            s.battery = 30.1;
            s.systemPower = 12.25;
            s.fans = {{0, 2400.0 + i}};
            batch.samples.push_back(s);
        }
        const long long old = minuteOf(Date::fromUnixSeconds(1'765'800'000 - 3 * 86400));
        batch.minutes = {{"cpu", old, {40, 42.5, 45, 30}},
                         {"cpu", old + 1, {41, 43, 44, 30}},
                         {"fan0", old, {2000, 2100, 2200, 30}},
                         {"sensor:Tp01", old, {1, 2, 3, 30}}};
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0))), std::nullopt);
    }
    const auto day = historyCsv(path, "24h", clock);
    EXPECT_EQ(day.status, 0);
    expectGolden(day.out, "summaries-24h.csv");
    const auto week = historyCsv(path, "7d", clock);
    EXPECT_EQ(week.status, 0);
    expectGolden(week.out, "summaries-7d.csv");

    EXPECT_EQ(historyCsv(path, "1y", clock).status, 2);
    EXPECT_EQ(historyCsv(path, "31d", clock).status, 2);
    EXPECT_EQ(historyCsv(dir / "none.sqlite", "24h", clock).status, 1);
}

TEST(DataOut, CsvQuotesTextCellsAndLeavesAbsentValuesEmpty) {
    CsvTable t{{"CPU, \"die\"", "GPU"}, {{Date::fromUnixSeconds(0), {41.5, std::nullopt}}}};
    EXPECT_EQ(t.text(), "time,\"CPU, \"\"die\"\"\",GPU\r\n1970-01-01T00:00:00Z,41.5,\r\n");
    // At the precision shown (a tenth of a degree, whole rpm), in the same form under a locale with a
    // decimal comma, which the window's process has.
    CsvTable means{{"CPU", "fan0_rpm"}, {{Date::fromUnixSeconds(60), {41.23456789, 2400.4999}}}, {1, 0}};
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = was ? was : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(means.text(), "time,CPU,fan0_rpm\r\n1970-01-01T00:01:00Z,41.2,2400\r\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(isoTime(Date::fromUnixSeconds(951782400 + 86399)), "2000-02-29T23:59:59Z");
    EXPECT_EQ(isoTime(Date::fromUnixSeconds(-1)), "1969-12-31T23:59:59Z");
}

}  // namespace
}  // namespace kestrune
