#include "ui/dashboard/history_chart_model.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace kestrune {

double HistoryChartModel::clamp(double value) {
    if (std::isnan(value)) return minimum;
    return std::min(std::max(value, minimum), maximum);
}

namespace {

// Hands every plotted point to `visit` with its series' position in the domain, skipping a later entry
// for a key already pinned: `firstOf[i]` is the first domain entry with the name of entry i.
template <typename Visit>
void forEachPoint(const std::deque<Snapshot>& history, const std::vector<std::string>& pinned,
                  const std::vector<std::size_t>& firstOf, Visit&& visit) {
    const auto& fixed = HistoryChartModel::fixedSeries;
    const std::size_t step = history.size() > HistoryChartModel::densityLimit ? 2 : 1;
    for (std::size_t i = 0; i < history.size(); i += step) {
        const Snapshot& snapshot = history[i];
        for (std::size_t s = 0; s < fixed.size(); ++s) {
            if (const auto& value = snapshot.*fixed[s].field)
                visit(s, snapshot.date, HistoryChartModel::clamp(*value), false);
        }
        for (std::size_t p = 0; p < pinned.size(); ++p) {
            if (firstOf[fixed.size() + p] != fixed.size() + p) continue;
            if (auto it = snapshot.readings.find(pinned[p]); it != snapshot.readings.end())
                visit(fixed.size() + p, snapshot.date, HistoryChartModel::clamp(it->second), true);
        }
    }
}

std::vector<std::size_t> firstEntries(const std::vector<std::string>& names) {
    std::unordered_map<std::string_view, std::size_t> first;
    std::vector<std::size_t> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = first.emplace(names[i], i).first->second;
    return out;
}

}  // namespace

std::vector<ChartSeries> HistoryChartModel::series(const std::deque<Snapshot>& history,
                                                   const std::vector<std::string>& pinned) {
    const auto names = domain(pinned);
    const auto colors = seriesColors(pinned);
    const auto firstOf = firstEntries(names);
    std::vector<ChartSeries> out(names.size());
    const std::size_t plotted = history.size() > densityLimit ? (history.size() + 1) / 2 : history.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        out[i].name = names[i];
        out[i].color = colors[i];
        out[i].pinned = i >= fixedSeries.size();
        out[i].visible = firstOf[i] == i;
        if (out[i].visible) out[i].points.reserve(plotted);
    }
    forEachPoint(history, pinned, firstOf, [&](std::size_t s, Date date, double value, bool isPinned) {
        out[s].points.push_back({out[s].name, date, value, isPinned});
    });
    // A pin for a sensor with no reading in the history (gone, or never there) draws nothing and has
    // no legend entry.
    for (auto& entry : out) {
        if (entry.pinned && entry.points.empty()) entry.visible = false;
    }
    return out;
}

std::vector<ChartPoint> HistoryChartModel::points(const std::deque<Snapshot>& history,
                                                  const std::vector<std::string>& pinned) {
    const auto names = domain(pinned);
    std::vector<ChartPoint> out;
    forEachPoint(history, pinned, firstEntries(names),
                 [&](std::size_t s, Date date, double value, bool isPinned) {
                     out.push_back({names[s], date, value, isPinned});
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
