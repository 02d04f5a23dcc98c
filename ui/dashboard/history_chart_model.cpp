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
    const auto names = domain(pinned);
    std::vector<ChartPoint> out;
    forEachPoint(history, pinned, [&](std::size_t series, Date date, double value, bool isPinned) {
        out.push_back({names[series], date, value, isPinned});
    });
    return out;
}

std::vector<std::string> HistoryChartModel::domain(const std::vector<std::string>& pinned) {
    std::vector<std::string> names;
    names.reserve(fixedSeries.size() + pinned.size());
    for (const auto& series : fixedSeries) names.emplace_back(series.name);
    names.insert(names.end(), pinned.begin(), pinned.end());
    return names;
}

std::string HistoryChartModel::legendText(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (characters++ == legendLimit) return name.substr(0, i) + "\u2026";
    }
    return name;
}

std::vector<Color> HistoryChartModel::seriesColors(const std::vector<std::string>& pinned) {
    std::vector<Color> colors = {Palette::cpu, Palette::gpu, Palette::ssd, Palette::battery};
    for (std::size_t i = 0; i < pinned.size(); ++i) colors.push_back(Palette::pin(i));
    return colors;
}

}  // namespace kestrune
