#pragma once
// What the long-range chart (an hour to 30 days, from the history file) plots: per series its mean line
// and its min-max band, in the colour, legend text and clamping of the ten-minute chart. Pure; the
// history panel draws exactly these.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_range.h"
#include "core/model/palette.h"

namespace kestrune {

struct RangeBandPoint {
    double msecs = 0;  // the bucket's start, in milliseconds since 1970, as the time axis counts
    double mean = 0, low = 0, high = 0;  // degrees Celsius, clamped to the chart's range

    friend bool operator==(const RangeBandPoint&, const RangeBandPoint&) = default;
};

struct RangeChartSeries {
    std::string legend;
    Color color;
    bool pinned = false;                 // its mean line drawn dashed, as in the ten-minute chart
    std::vector<RangeBandPoint> points;  // oldest first

    friend bool operator==(const RangeChartSeries&, const RangeChartSeries&) = default;
};

struct RangeChartModel {
    // One series per series of `chart`, in its order; the colours follow the ten-minute chart's domain
    // for `pinned`, so a sensor keeps its colour when the range changes. A pinned sensor's legend is
    // `pinnedName` of its key where that is given (the driver's name, as the ten-minute chart shows).
    static std::vector<RangeChartSeries> series(
        const RangeChart& chart, const std::vector<std::string>& pinned,
        const std::function<std::string(const std::string&)>& pinnedName = {});
    // When the range is still filling: the time of its first recorded minute, where that comes more than
    // a bucket after the range's start (a new install, history switched on an hour ago); none when the
    // range is full or holds nothing at all.
    static std::optional<Date> collectingSince(const RangeChart& chart);
    // The card's title for a range: "Last hour" and so on.
    static const char* title(HistoryRange range);
};

}  // namespace kestrune
