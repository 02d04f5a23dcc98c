/*
 * Checks how a history of snapshots becomes chart data: points, coloured series, legend texts and
 * limit lines. The stateless HistoryChartModel functions are tested with small hand-made histories
 * whose results can be worked out by hand. HistoryChartSeries, which keeps its series between
 * updates, is then compared step by step with what the model computes from scratch, so the model's
 * own tests are the ground that comparison stands on.
 */
#include "ui/dashboard/history_chart_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace kestrune {
namespace {

// Snapshots lie 2 seconds apart, so each date is unique and can stand for its snapshot. The four
// readings give each fixed series (CPU, GPU, SSD, Battery) one value.
std::deque<Snapshot> historyOf(std::size_t count) {
    std::deque<Snapshot> history;
    for (std::size_t i = 0; i < count; ++i)
        history.emplace_back(Date{700000000.0 + 2.0 * static_cast<double>(i)},
                             Readings{{"Tp01", 50.0}, {"Tg0a", 45.0}, {"TH0x", 40.0}, {"TB0T", 30.0}});
    return history;
}

// One snapshot yields several points with the same date; the set folds them together, so its size
// is the number of snapshots plotted.
std::set<double> plottedDates(const std::vector<ChartPoint>& points) {
    std::set<double> dates;
    for (const auto& p : points) dates.insert(p.date.secondsSinceReferenceDate);
    return dates;
}

TEST(HistoryChartModelTest, PlotsEverySnapshotUpTo150ThenEverySecondFromTheOldest) {
    EXPECT_TRUE(HistoryChartModel::points({}, {"Tp01"}).empty());
    EXPECT_EQ(plottedDates(HistoryChartModel::points(historyOf(150), {})).size(), 150u);

    auto history = historyOf(151);
    auto dates = plottedDates(HistoryChartModel::points(history, {}));
    // Of indices 0 to 150 the even ones are plotted: 0, 2, ... 150, which makes 76 and includes
    // the newest.
    EXPECT_EQ(dates.size(), 76u);
    EXPECT_TRUE(dates.contains(history[0].date.secondsSinceReferenceDate));
    EXPECT_TRUE(dates.contains(history[150].date.secondsSinceReferenceDate));
    EXPECT_FALSE(dates.contains(history[1].date.secondsSinceReferenceDate));
    // An even count leaves the newest out.
    auto even = historyOf(300);
    // With 300 snapshots the last even index is 298, so the newest, at 299, is skipped.
    EXPECT_FALSE(plottedDates(HistoryChartModel::points(even, {}))
                     .contains(even.back().date.secondsSinceReferenceDate));
}

TEST(HistoryChartModelTest, ClampsIntoTheFixedRangeAndNotANumberPlotsAtTheBottom) {
    const double cases[][2] = {
        {125, 110},      {12, 20},        {110, 110},
        {20, 20},        {55.5, 55.5},    {std::numeric_limits<double>::quiet_NaN(), 20},
        {-INFINITY, 20}, {INFINITY, 110},
    };
    // Exact equality also proves that not-a-number was replaced, since it compares unequal to
    // everything.
    for (const auto& c : cases) EXPECT_EQ(HistoryChartModel::clamp(c[0]), c[1]) << c[0];

    std::deque<Snapshot> history{Snapshot(Date{1}, {{"Tp01", 125.0}, {"TH0x", 12.0}})};
    // TH0x feeds the fixed SSD series and is pinned as well, so one reading gives two points, told
    // apart by name and the pinned flag.
    auto points = HistoryChartModel::points(history, {"TH0x"});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0], (ChartPoint{"CPU", Date{1}, 110, false}));
    EXPECT_EQ(points[1], (ChartPoint{"SSD", Date{1}, 20, false}));
    EXPECT_EQ(points[2], (ChartPoint{"TH0x", Date{1}, 20, true}));
}

TEST(HistoryChartModelTest, FixedSeriesThenPinsInOrderAndAbsentValuesAddNothing) {
    // No battery reading in the second snapshot; the pinned key TA0P exists only in the first.
    std::deque<Snapshot> history{
        Snapshot(Date{10}, {{"Tp01", 50.0}, {"Tg0a", 45.0}, {"TH0x", 40.0}, {"TB0T", 30.0}, {"TA0P", 33.0}}),
        Snapshot(Date{12}, {{"Tp01", 51.0}, {"Tg0a", 46.0}, {"TH0x", 41.0}, {"Tp02", 60.0}}),
    };
    // Tzzz is in neither snapshot and must add no point.
    auto points = HistoryChartModel::points(history, {"Tp02", "TA0P", "Tzzz"});
    std::vector<std::string> series;
    for (const auto& p : points)
        series.push_back(p.series + "@" + std::to_string(int(p.date.secondsSinceReferenceDate)));
    // Points are grouped by snapshot, oldest first; within one, the fixed series come before the
    // pins.
    EXPECT_EQ(series, (std::vector<std::string>{"CPU@10", "GPU@10", "SSD@10", "Battery@10", "TA0P@10",
                                                "CPU@12", "GPU@12", "SSD@12", "Tp02@12"}));
    EXPECT_FALSE(points[0].pinned);
    EXPECT_TRUE(points[4].pinned);
    // Tp01 and Tp02 average to (51 + 60) / 2 = 55.5. Index 5 is the first point of the second
    // snapshot, after the five of the first.
    EXPECT_DOUBLE_EQ(points[5].value, 55.5);  // the CPU average of the second snapshot
}

TEST(HistoryChartModelTest, ColourDomainListsEveryPinInOrderAndRepeatsPinColoursPastTwelve) {
    auto one = HistoryChartModel::seriesColors({"Tzzz"});
    EXPECT_EQ(HistoryChartModel::domain({"Tzzz"}),
              (std::vector<std::string>{"CPU", "GPU", "SSD", "Battery", "Tzzz"}));
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[0], Palette::cpu);
    EXPECT_EQ(one[3], Palette::battery);
    EXPECT_EQ(one[4], Palette::pins[0]);

    std::vector<std::string> thirteen;
    for (int i = 0; i < 13; ++i) thirteen.push_back("T" + std::to_string(100 + i));
    auto colors = HistoryChartModel::seriesColors(thirteen);
    // 4 fixed series and 13 pins. Pin n sits at index 4 + n, so index 15 is the twelfth pin and
    // index 16 wraps round to the first colour.
    ASSERT_EQ(colors.size(), 17u);
    EXPECT_EQ(HistoryChartModel::domain(thirteen).back(), "T112");
    EXPECT_EQ(colors[15], Palette::pins[11]);
    EXPECT_EQ(colors[16], Palette::pins[0]);
}

TEST(HistoryChartModelTest, OneSeriesPerDomainEntryWithItsPointsColourAndStyle) {
    std::deque<Snapshot> history{
        Snapshot(Date{10}, {{"Tp01", 50.0}, {"TB0T", 30.0}, {"TA0P", 33.0}}),
        Snapshot(Date{12}, {{"Tp01", 51.0}, {"Tp02", 60.0}}),
    };
    // Tp02 is not pinned: it gets no series of its own but still counts in the CPU average at Date
    // 12.
    auto series = HistoryChartModel::series(history, {"TA0P", "Tzzz"});
    ASSERT_EQ(series.size(), 6u);
    EXPECT_EQ(series[0], (ChartSeries{"CPU",
                                      Palette::cpu,
                                      false,
                                      true,
                                      {{"CPU", Date{10}, 50, false}, {"CPU", Date{12}, 55.5, false}}}));
    EXPECT_TRUE(series[1].points.empty());  // no GPU reading at all: a legend entry without a line
    EXPECT_EQ(series[3].points, (std::vector<ChartPoint>{{"Battery", Date{10}, 30, false}}));
    EXPECT_EQ(series[4], (ChartSeries{"TA0P", Palette::pins[0], true, true, {{"TA0P", Date{10}, 33, true}}}));
    // A pin with no points shows no legend entry.
    EXPECT_EQ(series[5], (ChartSeries{"Tzzz", Palette::pins[1], true, false, {}}));
}

TEST(HistoryChartModelTest, AKeyPinnedTwiceIsDrawnOnceInItsFirstColour) {
    // Only a stored pin list can hold a key twice; the store itself never pins one again.
    auto history = historyOf(3);
    auto series = HistoryChartModel::series(history, {"TB0T", "Tp01", "TB0T"});
    // The repeated pin keeps its entry, empty and invisible, so there are still 4 + 3 series and
    // positions go on matching the pin list.
    ASSERT_EQ(series.size(), 7u);
    EXPECT_TRUE(series[4].visible);
    EXPECT_EQ(series[4].color, Palette::pins[0]);
    EXPECT_EQ(series[4].points.size(), 3u);
    EXPECT_TRUE(series[5].visible);
    EXPECT_EQ(series[6].name, "TB0T");
    EXPECT_FALSE(series[6].visible);
    EXPECT_TRUE(series[6].points.empty());

    // The Battery series reads the same key but its points are named "Battery", so they don't
    // count here. Three snapshots give 3; drawing the pin twice would give 6.
    std::size_t drawn = 0;
    for (const auto& point : HistoryChartModel::points(history, {"TB0T", "Tp01", "TB0T"}))
        drawn += point.series == "TB0T";
    EXPECT_EQ(drawn, 3u);
}

TEST(HistoryChartModelTest, PointIdIsSeriesAndShortestRoundTripSeconds) {
    EXPECT_EQ((ChartPoint{"CPU", Date{700000000.0}, 50, false}.id()), "CPU-700000000");
    EXPECT_EQ((ChartPoint{"TB0T", Date{700000000.25}, 50, true}.id()), "TB0T-700000000.25");
    EXPECT_EQ((ChartPoint{"GPU", Date{0.1}, 50, false}.id()), "GPU-0.1");
    EXPECT_EQ((ChartPoint{"SSD", Date{-1.5}, 50, false}.id()), "SSD--1.5");
    // Small values are written out in plain decimals, without an exponent.
    EXPECT_EQ((ChartPoint{"CPU", Date{1e-7}, 50, false}.id()), "CPU-0.0000001");
}

TEST(HistoryChartModelTest, LegendTextsAreBoundedAtACharacterBoundary) {
    EXPECT_EQ(HistoryChartModel::legendText("TC0P"), "TC0P");
    EXPECT_EQ(HistoryChartModel::legendText(std::string(32, 'T')), std::string(32, 'T'));
    // The limit is 32 characters, with the ellipsis added after them; a text of exactly 32 stays
    // whole.
    EXPECT_EQ(HistoryChartModel::legendText(std::string(200000, 'T')), std::string(32, 'T') + "\u2026");
    std::string degrees;
    for (int i = 0; i < 40; ++i) degrees += "\u00B0";
    std::string cut;
    for (int i = 0; i < 32; ++i) cut += "\u00B0";
    // A degree sign takes two bytes in UTF-8. Counting bytes would leave 16 of them; counting
    // characters leaves 32.
    EXPECT_EQ(HistoryChartModel::legendText(degrees), cut + "\u2026");
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The kept series agree with the series made afresh at every step of a history's life: growing past the
// density limit, then full and moving on, pins added (one twice) and taken away, the newest snapshot
// rewritten (as hiding a sensor does), a sensor missing from some snapshots, and a history started again.
TEST(HistoryChartSeriesTest, KeptSeriesMatchTheSeriesMadeAfresh) {
    // One object lives through the whole test, so whatever it carries over from earlier updates is
    // part of each comparison.
    HistoryChartSeries kept;
    std::deque<Snapshot> history;
    std::vector<std::string> pinned;
    // The CPU and GPU values cycle with periods 7 and 5, so neighbouring snapshots differ and a
    // point taken from the wrong one shows up.
    auto snapshotAt = [](int i) {
        Readings readings{{"Tp01", 50.0 + i % 7}, {"Tg0a", 45.0 - i % 5}, {"TB0T", 30.0}};
        if (i % 3) readings["Tp05"] = 200.0;  // clamped, and absent from every third snapshot
        return Snapshot(Date{700000000.0 + 2.0 * i}, std::move(readings));
    };
    // Captures by reference, so each call sees the current history and pins.
    auto check = [&](int step) {
        ASSERT_EQ(kept.update(history, pinned), HistoryChartModel::series(history, pinned))
            << "step " << step;
    };
    check(-1);  // no history yet
    for (int i = 0; i < 320; ++i) {
        history.push_back(snapshotAt(i));
        // From i = 300 on, the oldest snapshot leaves at each step and the every-second choice
        // flips: indices 0, 2, ... 298 are plotted before, 1, 3, ... 299 after. Kept points can't
        // simply be extended here.
        if (history.size() > 300) history.pop_front();
        if (i == 40) pinned = {"Tp05"};
        if (i == 90) pinned = {"Tp05", "Tg0a", "Tp05"};
        if (i == 200) pinned = {"Tg0a"};
        if (i == 250) history.back() = Snapshot(history.back().date, Readings{{"Tp01", 60.0}});
        check(i);
    }
    // A single later snapshot replaces everything, so no point of the old history may survive in
    // the kept series.
    history = {snapshotAt(1000)};
    check(1000);
}

TEST(HistoryChartModelTest, APinnedSensorsLimitIsALineInThePinsColour) {
    const SensorLimits limits{{"Tp05", {70}},
                              {"Tg0a", {150}},         // above the plotted range: drawn at its top
                              {"F0Ac", {1200, true}},  // a fan's, in rpm: not on this chart
                              {"TB0T", {40}}};         // not pinned: not drawn
    const std::vector<std::string> pinned = {"F0Ac", "Tg0a", "Tp05", "Tg0a"};
    // Lines follow the order of the pins, not of the limits, and Tg0a, pinned twice, gets one
    // line. F0Ac draws none but still holds pin place 0, so Tg0a and Tp05 take colours 1 and 2.
    EXPECT_EQ(HistoryChartModel::limits(pinned, limits),
              (std::vector<ChartLimit>{{"Tg0a", HistoryChartModel::maximum, Palette::pin(1)},
                                       {"Tp05", 70, Palette::pin(2)}}));
    // The line's colour is the series' own.
    const auto colors = HistoryChartModel::seriesColors(pinned);
    // Pin colours start after the fixed series, so Tp05, third in the pin list, is at offset 2.
    EXPECT_EQ(colors[HistoryChartModel::fixedSeries().size() + 2], Palette::pin(2));
    EXPECT_TRUE(HistoryChartModel::limits({}, limits).empty());
}

}  // namespace
}  // namespace kestrune
