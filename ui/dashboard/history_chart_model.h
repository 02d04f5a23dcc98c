#pragma once
// What the history chart plots: the points of the kept history and the colour of every series. Pure;
// the chart widget draws it.
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/palette.h"
#include "core/model/snapshot.h"
#include "ui/dashboard/chart_point.h"

namespace kestrune {

struct HistoryChartModel {
    static constexpr double minimum = 20;
    static constexpr double maximum = 110;
    // Above this many snapshots only every second one is plotted.
    static constexpr std::size_t densityLimit = 150;

    // The fixed series in order, with the summary field each plots. They open the colour domain.
    struct FixedSeries {
        std::string_view name;
        std::optional<double> Snapshot::*field;
    };
    static constexpr std::array<FixedSeries, 4> fixedSeries = {{
        {"CPU", &Snapshot::cpu},
        {"GPU", &Snapshot::gpu},
        {"SSD", &Snapshot::ssd},
        {"Battery", &Snapshot::battery},
    }};

    // A temperature brought into the plotted range; not-a-number plots at the bottom.
    static double clamp(double value);
    // Oldest first; per plotted snapshot the fixed series in order, then the pinned keys in order.
    static std::vector<ChartPoint> points(const std::deque<Snapshot>& history,
                                          const std::vector<std::string>& pinned);
    // The same points, each handed to `visit` with its series' position in `domain(pinned)` instead of a
    // copy of its name: what the chart widget draws from, at every sample.
    template <typename Visit>
    static void forEachPoint(const std::deque<Snapshot>& history, const std::vector<std::string>& pinned,
                             Visit&& visit);
    // The series names of the colour scale: the fixed series, then every pinned key.
    static std::vector<std::string> domain(const std::vector<std::string>& pinned);
    // A series name as the legend shows it: at most legendLimit characters (the chart library's own
    // eliding costs far more than linear time in the length), cut at a character boundary.
    static constexpr std::size_t legendLimit = 32;
    static std::string legendText(const std::string& name);
    // One colour per entry of `domain`, index by index.
    static std::vector<Color> seriesColors(const std::vector<std::string>& pinned);
};

template <typename Visit>
void HistoryChartModel::forEachPoint(const std::deque<Snapshot>& history,
                                     const std::vector<std::string>& pinned, Visit&& visit) {
    const std::size_t step = history.size() > densityLimit ? 2 : 1;
    for (std::size_t i = 0; i < history.size(); i += step) {
        const Snapshot& snapshot = history[i];
        for (std::size_t s = 0; s < fixedSeries.size(); ++s) {
            if (const auto& value = snapshot.*fixedSeries[s].field)
                visit(s, snapshot.date, clamp(*value), false);
        }
        for (std::size_t p = 0; p < pinned.size(); ++p) {
            if (auto it = snapshot.readings.find(pinned[p]); it != snapshot.readings.end())
                visit(fixedSeries.size() + p, snapshot.date, clamp(it->second), true);
        }
    }
}

}  // namespace kestrune
