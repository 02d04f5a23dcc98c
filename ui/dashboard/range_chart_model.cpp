/*
 * Converts a loaded long range into drawable series and words its card. The history panel calls
 * series and collectingSince on the same loaded chart, and passes title through its own
 * translation.
 */
#include "ui/dashboard/range_chart_model.h"

#include <QtGlobal>

#include "platform/ui/translations.h"
#include "ui/dashboard/history_chart_model.h"

namespace kestrune {

// Looks at each series' first point, relying on points being oldest first. With a bucket of 60
// seconds, a first point 60 seconds after the start gives none and one 61 seconds after is
// returned.
std::optional<Date> RangeChartModel::collectingSince(const RangeChart& chart) {
    std::optional<Date> earliest;
    for (const RangeSeries& series : chart.series)
        if (!series.points.empty() && (!earliest || series.points.front().time < *earliest))
            earliest = series.points.front().time;
    const double bucket = static_cast<double>(HistoryRangeInfo::of(chart.range).bucket.count());
    if (!earliest || earliest->secondsSinceReferenceDate - chart.from.secondsSinceReferenceDate <= bucket)
        return std::nullopt;
    return earliest;
}

// Colours are matched by index, so `pinned` must be the list the chart was loaded with. A series
// beyond the colours gets the idle one.
std::vector<RangeChartSeries> RangeChartModel::series(
    const RangeChart& chart, const std::vector<std::string>& pinned,
    const std::function<std::string(const std::string&)>& pinnedName) {
    const std::vector<Color> colors = HistoryChartModel::seriesColors(pinned);
    std::vector<RangeChartSeries> out;
    out.reserve(chart.series.size());
    for (std::size_t i = 0; i < chart.series.size(); ++i) {
        const RangeSeries& s = chart.series[i];
        const std::string name = !s.pinned    ? windowWording()(s.name.c_str())
                                 : pinnedName ? pinnedName(s.name)
                                              : s.name;
        RangeChartSeries drawn{
            HistoryChartModel::legendText(name), i < colors.size() ? colors[i] : Palette::idle, s.pinned, {}};
        drawn.points.reserve(s.points.size());
        for (const RangePoint& p : s.points) {
            // A mean of 70 with extremes 15 and 118 is drawn as 70, 20 and 110; `chart` keeps its
            // own values.
            drawn.points.push_back({p.time.unixSeconds() * 1000, HistoryChartModel::clamp(p.mean),
                                    HistoryChartModel::clamp(p.min), HistoryChartModel::clamp(p.max)});
        }
        out.push_back(std::move(drawn));
    }
    return out;
}

// No default: a range added to the picker must be given its title here, or the build warns.
const char* RangeChartModel::title(HistoryRange range) {
    switch (range) {
        case HistoryRange::tenMinutes:
            return QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "Last 10 minutes");
        case HistoryRange::hour:
            return QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "Last hour");
        case HistoryRange::day:
            return QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "Last 24 hours");
        case HistoryRange::week:
            return QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "Last 7 days");
        case HistoryRange::month:
            return QT_TRANSLATE_NOOP("kestrune::HistoryPanel", "Last 30 days");
    }
    // Reached for a value outside the enumerators.
    return "";
}

}  // namespace kestrune
