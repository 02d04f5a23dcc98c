// The data-out surfaces on the simulated machine with a fixed clock: one-sample JSON, the metrics
// file and the stored summaries as CSV, each against a golden file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/export/csv_table.h"
#include "fakes/manual_clock.h"
#include "platform/export/metrics_file.h"
#include "platform/export/one_shot.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "support/child_process.h"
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
    const OneShotOutput out = machineJson(rig.iokit, *rig.info, rig.clock);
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
    StandInIOKit iokit;  // no service: a machine without sensors
    SimulatedMachine machine(clock);
    SimulatedSystemInfo info(machine);
    const OneShotOutput out = machineJson(iokit, info, clock);
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.out.find("\"error\": \"Sensor access failed: AppleSMC service not found\""),
              std::string::npos)
        << out.out;
    EXPECT_NE(out.out.find("\"sensors\": []"), std::string::npos);
}

TEST(DataOut, MetricsFileIsValidExpositionFormat) {
    SimulatedRig rig;
    auto report = sampleMachine(rig.iokit, *rig.info, rig.clock, std::chrono::seconds(10));
    ASSERT_TRUE(report);
    report->connection = ConnectionReading{"Wi-Fi", {23.4, 1.8, 20.0}, rig.clock.now()};
    report->sensors.push_back({"Tx0z", "A \"quoted\" \\ name\nwith a break", "Other", 30.5});
    const std::string text = report->metrics();
    expectGolden(text, "simulated.prom");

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
    EXPECT_EQ(isoTime(Date::fromUnixSeconds(951782400 + 86399)), "2000-02-29T23:59:59Z");
    EXPECT_EQ(isoTime(Date::fromUnixSeconds(-1)), "1969-12-31T23:59:59Z");
}

}  // namespace
}  // namespace kestrune
