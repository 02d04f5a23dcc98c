/*
 * Gathers stored minutes into the evenly spaced points of a chart, and lays out a chart or the
 * in-memory snapshots as a table for export. loadRange looks up the span and bucket of a range,
 * lists the series, then fills each from the database in one pass; RangeChart::table joins the
 * series again by bucket time. Both tables take the named summaries first and the pinned keys
 * after them, so their columns match.
 */
#include "core/history/history_range.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kestrune {

const std::array<HistoryRangeInfo, 5>& HistoryRangeInfo::all() {
    using namespace std::chrono;
    // Span divided by bucket keeps each line to a few hundred points at most: about 60 for the
    // hour, 288 for the day, 336 for the week and 360 for the month.
    static const std::array<HistoryRangeInfo, 5> ranges{{
        {HistoryRange::tenMinutes, "10 min", minutes(10), seconds(2), "HH:mm", 6},
        {HistoryRange::hour, "1 h", hours(1), minutes(1), "HH:mm", 7},
        {HistoryRange::day, "24 h", hours(24), minutes(5), "HH:mm", 7},
        {HistoryRange::week, "7 d", hours(24 * 7), minutes(30), "ddd d", 8},
        {HistoryRange::month, "30 d", hours(24 * 30), hours(2), "d MMM", 7},
    }};
    return ranges;
}

const HistoryRangeInfo& HistoryRangeInfo::of(HistoryRange range) {
    for (const auto& info : all())
        if (info.range == range) return info;
    // A value outside the enumeration falls back to the first entry, so the returned reference is
    // valid for any input.
    return all().front();
}

RangeChart loadRange(HistoryDatabase& database, HistoryRange range, Date now,
                     const std::vector<std::string>& pinned) {
    const HistoryRangeInfo& info = HistoryRangeInfo::of(range);
    RangeChart chart;
    chart.range = range;
    chart.to = now;
    chart.from = Date{now.secondsSinceReferenceDate - static_cast<double>(info.span.count())};

    // A summary without a chart name is left out of the chart, and recentTable skips it by the
    // same test.
    for (const SummaryInfo& summary : SummaryInfo::all())
        if (summary.chartName) chart.series.push_back({summary.chartName, summary.series, false, {}});
    for (const auto& key : pinned) chart.series.push_back({key, HistorySeries::sensor(key), true, {}});

    // Buckets are aligned to whole multiples of their width since 1970, so a point keeps its place as
    // the range moves on.
    const double width = static_cast<double>(info.bucket.count());
    // A minute that began up to 59.999 seconds before the range can still hold samples inside it,
    // so it is kept; one that began a full minute before is not.
    const double earliest = chart.from.secondsSinceReferenceDate - 59.999;
    for (RangeSeries& series : chart.series) {
        // Minutes come oldest first, so a bucket is complete when the next one begins.
        long long current = 0;
        int count = 0;
        RangePoint point;
        // Until here mean holds the sum of the minute means, so each minute weighs the same
        // however many samples it had. With nothing gathered no point is added, which covers both
        // the first minute and a series without data.
        auto flush = [&] {
            if (count == 0) return;
            point.mean /= count;
            series.points.push_back(point);
        };
        for (const MinutePoint& m : database.minutes(series.stored, chart.from, now)) {
            if (m.start.secondsSinceReferenceDate < earliest) continue;
            // With 300-second buckets, a minute starting at second 1260 gives 4.2, so index 4 and
            // a point placed at second 1200.
            const auto index = static_cast<long long>(std::floor(m.start.unixSeconds() / width));
            if (count == 0 || index != current) {
                flush();
                current = index;
                count = 0;
                // The mean starts at 0 because it is a sum for now; min and max start from this
                // minute, since a starting 0 would remain as a false minimum.
                point = {Date::fromUnixSeconds(static_cast<double>(index) * width), 0, m.min, m.max};
            }
            point.mean += m.mean;
            point.min = std::min(point.min, m.min);
            point.max = std::max(point.max, m.max);
            ++count;
        }
        // No later minute comes to close the last bucket, so it is closed here, even if it is only
        // partly filled.
        flush();
    }
    return chart;
}

std::string sensorColumn(const std::string& key, const std::vector<Sensor>& sensors) {
    const auto it =
        std::find_if(sensors.begin(), sensors.end(), [&](const Sensor& s) { return s.key == key; });
    if (it == sensors.end()) return key + " (°C)";
    return it->label() + " · " + key + " · " + std::string(it->group.rawValue()) +
           (it->hidden ? " · hidden" : "") + (it->asleep ? " · asleep" : "") + " (°C)";
}

CsvTable recentTable(const std::deque<Snapshot>& history, const std::vector<std::string>& pinned,
                     const std::vector<Sensor>& sensors) {
    CsvTable t;
    for (const SummaryInfo& summary : SummaryInfo::all())
        if (summary.chartName) t.columns.push_back(std::string(summary.chartName) + " (°C)");
    for (const auto& key : pinned) t.columns.push_back(sensorColumn(key, sensors));
    for (const Snapshot& s : history) {
        CsvTable::Row row{s.date, {}};
        for (const SummaryInfo& summary : SummaryInfo::all())
            if (summary.chartName) row.values.push_back(s.*summary.value);
        for (const auto& key : pinned) {
            // A pinned sensor missing from this snapshot takes an empty cell, which keeps the
            // later values under their own columns.
            auto it = s.readings.find(key);
            row.values.push_back(it == s.readings.end() ? std::nullopt : std::optional(it->second));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

CsvTable RangeChart::table(const std::vector<Sensor>& sensors) const {
    CsvTable t;
    // Bucket starts computed from the same index and width are exactly equal doubles, so they can
    // serve as keys to join the series; the map also puts the rows in time order.
    std::map<double, std::vector<std::optional<double>>> rows;
    for (std::size_t i = 0; i < series.size(); ++i) {
        t.columns.push_back(series[i].pinned ? sensorColumn(series[i].name, sensors)
                                             : series[i].name + " (°C)");
        for (const RangePoint& p : series[i].points) {
            auto& row = rows[p.time.secondsSinceReferenceDate];
            row.resize(series.size());
            row[i] = p.mean;
        }
    }
    for (auto& [time, values] : rows) {
        values.resize(series.size());
        t.rows.push_back({Date{time}, std::move(values)});
    }
    return t;
}

}  // namespace kestrune
