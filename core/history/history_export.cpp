/*
 * Turns stored history into a table whose rows end at a given moment, and reads the text that says
 * how far back to go. Up to 24 hours it copies whole samples, one row each; beyond that it reads
 * minute means series by series and joins them by start time. Both paths settle the list of series
 * first, since columns and row values have to follow the same order.
 */
#include "core/history/history_export.h"

#include <algorithm>
#include <map>
#include <set>

namespace kestrune {

namespace HistoryExport {

std::optional<std::chrono::seconds> parseSince(const std::string& text) {
    // One to three digits and a unit, so n stays at most 999 and the products below cannot
    // overflow.
    if (text.size() < 2 || text.size() > 4) return std::nullopt;
    long long n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        n = n * 10 + (text[i] - '0');
    }
    const char unit = text.back();
    // An unknown unit gives 0 and is refused along with a zero count. "36h" gives 129600 seconds;
    // "720h" and "30d" both give the limit of 2592000, while "31d" is refused.
    long long seconds = unit == 'h' ? n * 3600 : unit == 'd' ? n * 86400 : 0;
    if (seconds <= 0 || seconds > 30LL * 86400) return std::nullopt;
    return std::chrono::seconds(seconds);
}

namespace {

std::string columnName(const std::string& series) {
    if (HistorySeries::fanId(series)) return series + "_rpm";
    if (series == HistorySeries::systemPower) return series + "_watts";
    return series + "_celsius";
}

// A fan's speed is shown in whole rpm.
void addColumn(CsvTable& table, const std::string& series) {
    table.columns.push_back(columnName(series));
    table.decimals.push_back(HistorySeries::fanId(series) ? 0 : CsvTable::defaultDecimals);
}

}  // namespace

CsvTable summaries(HistoryDatabase& database, Date now, std::chrono::seconds since) {
    const Date from{now.secondsSinceReferenceDate - static_cast<double>(since.count())};
    // Exclusive of the start, so that adjacent exports never share a row.
    const Date after{from.secondsSinceReferenceDate + 0.0005};
    std::vector<std::string> series = HistorySeries::temperatureSummaries();
    series.push_back(HistorySeries::systemPower);

    CsvTable table;
    if (since <= std::chrono::hours(24)) {
        const auto samples = database.samples(after, now);
        // A set gives a fan seen in any of the samples one column, in id order; a sample without
        // that fan has an empty cell there.
        std::set<int> fans;
        for (const auto& s : samples)
            for (const auto& f : s.fans) fans.insert(f.first);
        for (int id : fans) series.push_back(HistorySeries::fan(id));
        for (const auto& s : series) addColumn(table, s);
        for (const auto& s : samples) {
            CsvTable::Row row{s.date, {}};
            for (const auto& name : series) row.values.push_back(s.value(name));
            table.rows.push_back(std::move(row));
        }
        return table;
    }

    std::vector<int> fans;
    for (const auto& name : database.seriesNames())
        if (auto id = HistorySeries::fanId(name)) fans.push_back(*id);
    std::sort(fans.begin(), fans.end());
    for (int id : fans) series.push_back(HistorySeries::fan(id));
    std::map<double, std::vector<std::optional<double>>> rows;  // by minute start
    for (std::size_t i = 0; i < series.size(); ++i) {
        for (const MinutePoint& p : database.minutes(series[i], after, now)) {
            // A minute that began before the start would bring in samples from outside the range.
            if (p.start < after) continue;
            auto& values = rows[p.start.secondsSinceReferenceDate];
            // Sized for all series at once, so a series without this minute stays empty in the
            // row.
            values.resize(series.size());
            values[i] = p.mean;
        }
    }
    for (const auto& s : series) addColumn(table, s);
    for (auto& [start, values] : rows) table.rows.push_back({Date{start}, std::move(values)});
    return table;
}

}  // namespace HistoryExport

}  // namespace kestrune
