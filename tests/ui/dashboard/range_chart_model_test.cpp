// The long-range chart's model: the ten-minute chart's colours, legend and clamping for the same
// series, the time axis in milliseconds, and a title for every range.
#include "ui/dashboard/range_chart_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/dashboard/history_chart_model.h"

namespace kestrune {
namespace {

TEST(RangeChartModelTest, SeriesTakeTheTenMinuteChartsColoursLegendAndRange) {
    const std::vector<std::string> pinned = {"TC0P", "TB0T"};
    const Date minute = Date::fromUnixSeconds(1'800'000'000);
    RangeChart chart{HistoryRange::hour, minute, minute, {}};
    for (const char* name : {"CPU", "GPU", "SSD", "Battery"}) chart.series.push_back({name, name, false, {}});
    chart.series[0].points = {{minute, 55, 50, 60}, {Date::fromUnixSeconds(1'800'000'060), 120, 10, 130}};
    chart.series.push_back({"TC0P", "TC0P", true, {{minute, 41, 40, 42}}});
    chart.series.push_back({"TB0T", "TB0T", true, {}});

    const auto series = RangeChartModel::series(
        chart, pinned, [](const std::string& key) { return key == "TC0P" ? std::string("CPU die") : key; });
    ASSERT_EQ(series.size(), 6u);
    const auto colors = HistoryChartModel::seriesColors(pinned);
    for (std::size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(series[i].color, colors[i]);
        EXPECT_EQ(series[i].pinned, i >= 4);
    }
    EXPECT_EQ(series[0].legend, "CPU");
    EXPECT_EQ(series[4].legend, "CPU die");  // a pin by its driver's name, as in the ten minutes
    EXPECT_EQ(series[5].legend, "TB0T");
    // Milliseconds for the time axis; every value inside the chart's 20 to 110 °C.
    EXPECT_EQ(series[0].points,
              (std::vector<RangeBandPoint>{{1.8e12, 55, 50, 60}, {1.80000006e12, 110, 20, 110}}));
    EXPECT_TRUE(series[5].points.empty());
}

// A range whose record starts late (a new install) says since when it collects; a full one, or one
// that starts within its first bucket, says nothing, and so does one with nothing in it.
TEST(RangeChartModelTest, ARangeStillFillingSaysSinceWhen) {
    const Date from = Date::fromUnixSeconds(1'800'000'000);
    auto later = [&](double seconds) { return Date{from.secondsSinceReferenceDate + seconds}; };
    const double bucket = static_cast<double>(HistoryRangeInfo::of(HistoryRange::day).bucket.count());
    struct Case {
        std::vector<double> starts;  // each series' first point, seconds after the range's start
        std::optional<double> since;
    };
    const Case cases[] = {
        {{0, 0}, std::nullopt},
        {{bucket}, std::nullopt},
        {{3 * 3600.0, 2 * 3600.0}, 2 * 3600.0},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        RangeChart chart{HistoryRange::day, from, later(86400), {}};
        for (double start : c.starts)
            chart.series.push_back({"CPU", "cpu", false, {{later(start), 40, 40, 40}}});
        chart.series.push_back({"GPU", "gpu", false, {}});
        const auto since = RangeChartModel::collectingSince(chart);
        EXPECT_EQ(since, c.since ? std::optional(later(*c.since)) : std::nullopt);
    }
}

TEST(RangeChartModelTest, EveryRangeHasATitleOfItsOwn) {
    std::set<std::string> titles;
    for (const HistoryRangeInfo& info : HistoryRangeInfo::all()) {
        const std::string title = RangeChartModel::title(info.range);
        EXPECT_EQ(title.rfind("Last ", 0), 0u) << title;
        titles.insert(title);
    }
    EXPECT_EQ(titles.size(), HistoryRangeInfo::all().size());
    EXPECT_STREQ(RangeChartModel::title(HistoryRange::hour), "Last hour");
    EXPECT_STREQ(RangeChartModel::title(HistoryRange::month), "Last 30 days");
}

}  // namespace
}  // namespace kestrune
