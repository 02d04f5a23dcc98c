// The chart's longer ranges read from a prepared history file: points per range, the min-max band,
// pinned sensors, the axis, and the shown range as CSV.
#include <gtest/gtest.h>

#include "core/export/machine_report.h"
#include "core/history/history_range.h"
#include "fakes/manual_clock.h"
#include "platform/history/sqlite_history_database.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

// Every minute of one hour climbs from 30 to 59.5 °C in half degrees, with a band of one degree.
double climb(long long minute) {
    return 30.0 + static_cast<double>(((minute % 60) + 60) % 60) / 2;
}

class HistoryRanges : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.open().state, HistoryDatabase::OpenState::opened);
        for (long long day = 0; day < 31; ++day) {
            HistoryBatch batch;
            for (long long m = end - (day + 1) * 1440; m < end - day * 1440; ++m) {
                const double v = climb(m);
                batch.minutes.push_back({"cpu", m, {v - 1, v, v + 1, 30}});
                batch.minutes.push_back({HistorySeries::sensor("Tp01"), m, {v - 2, v - 1, v, 30}});
            }
            ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(minuteStart(end))), std::nullopt);
        }
    }

    static constexpr long long end = 29'000'040 + 45 * 1440;  // on the hour; data stops just before
    test::ScratchDir dir;
    test::ManualClock clock;
    SqliteHistoryDatabase db{dir / "history.sqlite", clock};
};

TEST_F(HistoryRanges, EachRangeGathersItsMinutesIntoBandedPoints) {
    struct Case {
        HistoryRange range;
        std::size_t points;
        RangePoint first;  // the oldest bucket
        const char* axisFormat;
    };
    const double hourMean = 30.0 + 29.5 / 2;  // the climb averaged over a whole hour
    const std::vector<Case> cases{
        {HistoryRange::hour, 60, {minuteStart(end - 60), 30.0, 29.0, 31.0}, "HH:mm"},
        {HistoryRange::day, 288, {minuteStart(end - 1440), 31.0, 29.0, 33.0}, "HH:mm"},
        {HistoryRange::week, 336, {minuteStart(end - 7 * 1440), 37.25, 29.0, 45.5}, "ddd d"},
        {HistoryRange::month, 360, {minuteStart(end - 30 * 1440), hourMean, 29.0, 60.5}, "d MMM"},
    };
    for (const Case& c : cases) {
        const HistoryRangeInfo& info = HistoryRangeInfo::of(c.range);
        SCOPED_TRACE(info.title);
        const RangeChart chart = loadRange(db, c.range, minuteStart(end), {"Tp01", "TZZZ"});
        ASSERT_EQ(chart.series.size(), 6u);
        EXPECT_EQ(chart.series[0].name, "CPU");
        EXPECT_EQ(chart.series[0].points.size(), c.points);
        EXPECT_EQ(chart.series[0].points.front(), c.first);
        EXPECT_TRUE(chart.series[1].points.empty());  // GPU: nothing stored, nothing drawn
        // The pinned sensor over the same range, its band one degree lower.
        ASSERT_EQ(chart.series[4].points.size(), c.points);
        EXPECT_TRUE(chart.series[4].pinned);
        EXPECT_EQ(chart.series[4].points.front().max, c.first.max - 1);
        EXPECT_TRUE(chart.series[5].points.empty());  // a pinned key never stored
        EXPECT_EQ(std::string(info.axisFormat), c.axisFormat);
        EXPECT_EQ(static_cast<double>(info.span.count()) / static_cast<double>(info.bucket.count()),
                  static_cast<double>(c.points));
    }
    EXPECT_EQ(HistoryRangeInfo::all().front().range, HistoryRange::tenMinutes);
}

TEST_F(HistoryRanges, TheShownRangeAsCsv) {
    const RangeChart chart = loadRange(db, HistoryRange::hour, minuteStart(end), {"Tp01"});
    const std::string text = chart.table().text();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "time,CPU (°C),GPU (°C),SSD (°C),Battery (°C),Tp01 (°C)");
    EXPECT_NE(text.find("\r\n" + isoTime(minuteStart(end - 60)) + ",30,,,,29\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 61);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// A pinned sensor's exported column says what the sensor list says of it.
TEST(SensorColumn, NamesTheSensorItsKeyGroupAndState) {
    const std::vector<Sensor> sensors = {
        {"TH00", 38.9, "Composite · nvme"},
        {"Tg00", 0, "edge · amdgpu", false, true},
        {"Tx01", 118, "AUXTIN0 · nct6798", true},
        {"TC0P", 50},
        {"Tx00", 30, "SYSTIN · nct6798", false, false, {}, SensorGroup::other, "Case intake"}};
    EXPECT_EQ(sensorColumn("TH00", sensors), "Composite · nvme · TH00 · SSD and storage (°C)");
    EXPECT_EQ(sensorColumn("Tg00", sensors), "edge · amdgpu · Tg00 · GPU · asleep (°C)");
    EXPECT_EQ(sensorColumn("Tx01", sensors), "AUXTIN0 · nct6798 · Tx01 · Other · hidden (°C)");
    EXPECT_EQ(sensorColumn("TC0P", sensors), "CPU sensor · TC0P · CPU (°C)");
    EXPECT_EQ(sensorColumn("Tx00", sensors), "Case intake · Tx00 · Other (°C)");  // the user's name
    EXPECT_EQ(sensorColumn("Tp09", sensors), "Tp09 (°C)");  // pinned, but not among the sensors now
}

}  // namespace
}  // namespace kestrune
