/*
 * Turns the snapshot history and the list of pinned sensors into coloured lines for the
 * temperature chart. Everything is indexed by one domain: the charted summaries first, then the
 * pins in order, repeats included, so names, colours, rows and series line up by position. Each
 * snapshot becomes a row of clamped values, and the rows are then spread over the series. The
 * stateful path keeps its rows between calls and reads only what changed; the stateless ones work
 * from the whole history.
 */
#include "ui/dashboard/history_chart_model.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace kestrune {

// NaN is caught first because comparisons with it are false, so min and max would not reliably
// bring it into range. Infinities end up at the nearer bound.
double HistoryChartModel::clamp(double value) {
    if (std::isnan(value)) return minimum;
    return std::min(std::max(value, minimum), maximum);
}

const std::vector<const SummaryInfo*>& HistoryChartModel::fixedSeries() {
    // Built on first use and kept for the rest of the run. It holds pointers, so the summaries
    // behind all() must stay where they are.
    static const std::vector<const SummaryInfo*> charted = [] {
        std::vector<const SummaryInfo*> out;
        for (const SummaryInfo& summary : SummaryInfo::all())
            if (summary.chartName) out.push_back(&summary);
        return out;
    }();
    return charted;
}

namespace {

// What one snapshot plots in each series of the domain: clamped values, none where the snapshot has no
// value or the entry is a later one for a key already pinned (`firstOf[i]` is the first domain entry with
// the name of entry i).
std::vector<std::optional<double>> rowOf(const Snapshot& snapshot, const std::vector<std::string>& pinned,
                                         const std::vector<std::size_t>& firstOf) {
    const auto& fixed = HistoryChartModel::fixedSeries();
    std::vector<std::optional<double>> row(fixed.size() + pinned.size());
    for (std::size_t s = 0; s < fixed.size(); ++s)
        if (const auto& value = snapshot.*fixed[s]->value) row[s] = HistoryChartModel::clamp(*value);
    for (std::size_t p = 0; p < pinned.size(); ++p) {
        // A repeated pin keeps its slot, empty, so later indexes do not shift.
        if (firstOf[fixed.size() + p] != fixed.size() + p) continue;
        if (auto it = snapshot.readings.find(pinned[p]); it != snapshot.readings.end())
            row[fixed.size() + p] = HistoryChartModel::clamp(it->second);
    }
    return row;
}

std::size_t plottingStep(std::size_t snapshots) {
    return snapshots > HistoryChartModel::densityLimit ? 2 : 1;
}

// For each name, the index where it first occurs: a, b, a gives 0, 1, 0. emplace leaves an
// existing entry alone and returns it. The map's keys view the strings in `names`, which must not
// change meanwhile.
std::vector<std::size_t> firstEntries(const std::vector<std::string>& names) {
    std::unordered_map<std::string_view, std::size_t> first;
    std::vector<std::size_t> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = first.emplace(names[i], i).first->second;
    return out;
}

}  // namespace

std::vector<ChartSeries> HistoryChartModel::series(const std::deque<Snapshot>& history,
                                                   const std::vector<std::string>& pinned) {
    return HistoryChartSeries().update(history, pinned);
}

std::vector<ChartPoint> HistoryChartModel::points(const std::deque<Snapshot>& history,
                                                  const std::vector<std::string>& pinned) {
    const auto names = domain(pinned);
    const auto firstOf = firstEntries(names);
    std::vector<ChartPoint> out;
    for (std::size_t i = 0; i < history.size(); i += plottingStep(history.size())) {
        const auto row = rowOf(history[i], pinned, firstOf);
        for (std::size_t s = 0; s < row.size(); ++s)
            if (row[s]) out.push_back({names[s], history[i].date, *row[s], s >= fixedSeries().size()});
    }
    return out;
}

const std::vector<ChartSeries>& HistoryChartSeries::update(const std::deque<Snapshot>& history,
                                                           const std::vector<std::string>& pinned) {
    const auto names = HistoryChartModel::domain(pinned);
    const auto firstOf = firstEntries(names);
    // A row's width and order follow the pins, so rows made for other pins cannot be reused.
    if (pinned != pinned_) {
        pinned_ = pinned;
        rows_.clear();
    }
    // The history loses snapshots at the front and gains them at the back. Rows of snapshots that have
    // gone are dropped; anything else that does not line up starts the rows afresh.
    while (!rows_.empty() && !history.empty() && rows_.front().date < history.front().date) rows_.pop_front();
    // The size test comes first: once it passes, a non-empty cache means a non-empty history and a
    // valid index for the last row.
    if (rows_.size() > history.size() ||
        (!rows_.empty() &&
         (rows_.front().date != history.front().date || rows_.back().date != history[rows_.size() - 1].date)))
        rows_.clear();
    // The newest is read again: hiding a sensor rewrites it.
    if (!rows_.empty()) rows_.pop_back();
    // If five rows were cached and the history has since lost one snapshot and gained one, four
    // rows survive, the last is popped, and only the two newest snapshots are read.
    while (rows_.size() < history.size()) {
        const Snapshot& snapshot = history[rows_.size()];
        rows_.push_back({snapshot.date, rowOf(snapshot, pinned, firstOf)});
    }

    const auto colors = HistoryChartModel::seriesColors(pinned);
    const std::size_t step = plottingStep(history.size());
    series_.assign(names.size(), {});
    for (std::size_t s = 0; s < names.size(); ++s) {
        series_[s].name = names[s];
        series_[s].color = colors[s];
        series_[s].pinned = s >= HistoryChartModel::fixedSeries().size();
        // A repeated name stays in the list, hidden and without points, so that positions still
        // match the domain.
        series_[s].visible = firstOf[s] == s;
        // Rounded up: five rows at step 2 plot rows 0, 2 and 4.
        if (series_[s].visible) series_[s].points.reserve((rows_.size() + step - 1) / step);
    }
    for (std::size_t i = 0; i < rows_.size(); i += step) {
        const Row& row = rows_[i];
        for (std::size_t s = 0; s < row.values.size(); ++s)
            if (row.values[s])
                series_[s].points.push_back({names[s], row.date, *row.values[s], series_[s].pinned});
    }
    // A pin for a sensor with no reading in the history (gone, or never there) draws nothing and has no
    // legend entry.
    for (auto& entry : series_) {
        if (entry.pinned && entry.points.empty()) entry.visible = false;
    }
    return series_;
}

std::vector<std::string> HistoryChartModel::domain(const std::vector<std::string>& pinned) {
    std::vector<std::string> names;
    names.reserve(fixedSeries().size() + pinned.size());
    for (const SummaryInfo* summary : fixedSeries()) names.emplace_back(summary->chartName);
    names.insert(names.end(), pinned.begin(), pinned.end());
    return names;
}

std::string HistoryChartModel::legendText(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        // Cuts just before a character's first byte, so no UTF-8 sequence is split. With a limit
        // of 3, "abc" is unchanged and "abcd" becomes "abc…".
        if (characters++ == legendLimit) return name.substr(0, i) + "\u2026";
    }
    return name;
}

std::vector<ChartLimit> HistoryChartModel::limits(const std::vector<std::string>& pinned,
                                                  const SensorLimits& limits) {
    std::vector<ChartLimit> out;
    for (std::size_t i = 0; i < pinned.size(); ++i) {
        if (std::find(pinned.begin(), pinned.begin() + static_cast<std::ptrdiff_t>(i), pinned[i]) !=
            pinned.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        const auto it = limits.find(pinned[i]);
        if (it == limits.end() || it->second.below) continue;
        // The colour goes by position among all pins, skipped ones included, so a limit matches
        // its sensor's line. Clamping keeps an out-of-range limit at the chart's edge.
        out.push_back({pinned[i], clamp(it->second.value), Palette::pin(i)});
    }
    return out;
}

// Must follow the order of domain() and give at least one colour per name, since update() indexes
// both alike. Charting another summary needs a colour here too.
std::vector<Color> HistoryChartModel::seriesColors(const std::vector<std::string>& pinned) {
    std::vector<Color> colors = {Palette::cpu, Palette::gpu, Palette::ssd, Palette::battery};
    for (std::size_t i = 0; i < pinned.size(); ++i) colors.push_back(Palette::pin(i));
    return colors;
}

}  // namespace kestrune
