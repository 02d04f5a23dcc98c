#pragma once
// What the history chart plots: one series per entry of the colour domain, each with its points, colour
// and visibility. Pure; the chart widget draws exactly these.
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/sensor_limit.h"
#include "core/model/palette.h"
#include "core/model/snapshot.h"
#include "core/model/summaries.h"
#include "ui/dashboard/chart_point.h"

namespace kestrune {

// One line of the chart and its legend entry.
struct ChartSeries {
    std::string name;
    Color color;
    bool pinned = false;  // drawn dashed
    // A key pinned twice (possible only through a stored list) is drawn once, in its first entry's
    // colour: a later entry for the same key has no points and no legend entry. Nor has a pin with no
    // reading in the history.
    bool visible = true;
    std::vector<ChartPoint> points;  // oldest first

    friend bool operator==(const ChartSeries&, const ChartSeries&) = default;
};

// The alert limit the user set on a pinned sensor, drawn across the chart in the pin's colour.
struct ChartLimit {
    std::string key;
    double value;  // degrees Celsius, brought into the plotted range
    Color color;

    friend bool operator==(const ChartLimit&, const ChartLimit&) = default;
};

struct HistoryChartModel {
    static constexpr double minimum = 20;
    static constexpr double maximum = 110;
    // Above this many snapshots only every second one is plotted.
    static constexpr std::size_t densityLimit = 150;

    // The fixed series: the summaries that have a chart name, in their table's order, named by it, as
    // the long ranges draw them. They open the colour domain.
    static const std::vector<const SummaryInfo*>& fixedSeries();

    // A temperature brought into the plotted range; not-a-number plots at the bottom.
    static double clamp(double value);
    // One series per entry of `domain(pinned)`, in that order: what the chart widget draws.
    static std::vector<ChartSeries> series(const std::deque<Snapshot>& history,
                                           const std::vector<std::string>& pinned);
    // Every drawn point, oldest first; per plotted snapshot the fixed series in order, then the pinned
    // keys in order (a key pinned twice once).
    static std::vector<ChartPoint> points(const std::deque<Snapshot>& history,
                                          const std::vector<std::string>& pinned);
    // The series names of the colour scale: the fixed series, then every pinned key.
    static std::vector<std::string> domain(const std::vector<std::string>& pinned);
    // A series name as the legend shows it: at most legendLimit characters (the chart library's own
    // eliding costs far more than linear time in the length), cut at a character boundary.
    static constexpr std::size_t legendLimit = 32;
    static std::string legendText(const std::string& name);
    // One colour per entry of `domain`, index by index.
    static std::vector<Color> seriesColors(const std::vector<std::string>& pinned);
    // One line per pinned key with a temperature limit of the user's, in pin order (a key pinned twice
    // once, in its first entry's colour). A fan's limit is in rpm, which this chart has no axis for.
    static std::vector<ChartLimit> limits(const std::vector<std::string>& pinned, const SensorLimits& limits);
};

// `HistoryChartModel::series` kept from one call to the next: what each snapshot plots is looked up once,
// when the snapshot arrives (the newest again at every call), not for the whole history at every sample.
// The same result as `series` for any history and pins.
class HistoryChartSeries {
public:
    const std::vector<ChartSeries>& update(const std::deque<Snapshot>& history,
                                           const std::vector<std::string>& pinned);
    // As the last update left it.
    const std::vector<ChartSeries>& current() const { return series_; }

private:
    struct Row {
        Date date;
        std::vector<std::optional<double>> values;  // one per domain entry
    };
    std::vector<std::string> pinned_;
    std::deque<Row> rows_;  // one per snapshot of the history, in order
    std::vector<ChartSeries> series_;
};

}  // namespace kestrune
