#include "ui/dashboard/history_chart_model.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

double HistoryChartModel::clamp(double value) {
    if (std::isnan(value)) return minimum;
    return std::min(std::max(value, minimum), maximum);
}

std::vector<ChartPoint> HistoryChartModel::points(const std::deque<Snapshot>& history,
                                                  const std::vector<std::string>& pinned) {
    const std::size_t step = history.size() > densityLimit ? 2 : 1;
    std::vector<ChartPoint> out;
    out.reserve((history.size() / step + 1) * (fixedSeries.size() + pinned.size()));
    for (std::size_t i = 0; i < history.size(); i += step) {
        const Snapshot& snapshot = history[i];
        for (const auto& series : fixedSeries) {
            if (const auto& value = snapshot.*series.field)
                out.push_back({std::string(series.name), snapshot.date, clamp(*value), false});
        }
        for (const auto& key : pinned) {
            if (auto it = snapshot.readings.find(key); it != snapshot.readings.end())
                out.push_back({key, snapshot.date, clamp(it->second), true});
        }
    }
    return out;
}

std::vector<std::string> HistoryChartModel::domain(const std::vector<std::string>& pinned) {
    std::vector<std::string> names;
    names.reserve(fixedSeries.size() + pinned.size());
    for (const auto& series : fixedSeries) names.emplace_back(series.name);
    names.insert(names.end(), pinned.begin(), pinned.end());
    return names;
}

std::vector<Color> HistoryChartModel::seriesColors(const std::vector<std::string>& pinned) {
    std::vector<Color> colors = {Palette::cpu, Palette::gpu, Palette::ssd, Palette::battery};
    for (std::size_t i = 0; i < pinned.size(); ++i) colors.push_back(Palette::pin(i));
    return colors;
}

}  // namespace kestrune
