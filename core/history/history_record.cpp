/*
 * Names the stored series, turns samples into named values and folds values into statistics per
 * minute. A snapshot becomes a HistorySample, whose values() pairs each present value with its
 * series name; MinuteStats takes values one at a time, and merged() joins two partial results.
 * minuteOf and minuteStart translate between dates and whole minutes.
 */
#include "core/history/history_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrune {

namespace HistorySeries {

std::string fan(int id) {
    return "fan" + std::to_string(id);
}

std::string sensor(const std::string& key) {
    return sensorPrefix + key;
}

std::optional<int> fanId(const std::string& series) {
    // At most three digits may follow "fan", so the number cannot overflow; "fan" alone and
    // "fan1234" are both refused.
    if (series.size() < 4 || series.size() > 6 || series.compare(0, 3, "fan") != 0) return std::nullopt;
    int id = 0;
    for (std::size_t i = 3; i < series.size(); ++i) {
        if (series[i] < '0' || series[i] > '9') return std::nullopt;
        id = id * 10 + (series[i] - '0');
    }
    return id;
}

std::optional<std::string> sensorKey(const std::string& series) {
    const std::string prefix = sensorPrefix;
    // The prefix alone names no sensor: at least one character has to follow it.
    if (series.size() <= prefix.size() || series.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return series.substr(prefix.size());
}

const std::vector<std::string>& temperatureSummaries() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const SummaryInfo& summary : SummaryInfo::all()) out.emplace_back(summary.series);
        return out;
    }();
    return names;
}

int storedScale(const std::string& series) {
    return fanId(series) ? 1 : 10;
}

}  // namespace HistorySeries

HistorySample HistorySample::from(const Snapshot& snapshot, const std::vector<Fan>& fans,
                                  std::optional<double> systemPower) {
    HistorySample sample;
    // Assigns only the Summaries part; the date, power and fans are filled in separately below.
    static_cast<Summaries&>(sample) = snapshot;
    sample.date = snapshot.date;
    sample.systemPower = systemPower;
    for (const Fan& f : fans) sample.fans.emplace_back(f.id, f.rpm);
    std::sort(sample.fans.begin(), sample.fans.end());
    return sample;
}

std::vector<std::pair<std::string, double>> HistorySample::values() const {
    std::vector<std::pair<std::string, double>> out;
    auto put = [&out](const char* name, const std::optional<double>& v) {
        if (v) out.emplace_back(name, *v);
    };
    for (const SummaryInfo& summary : SummaryInfo::all()) put(summary.series, this->*summary.value);
    put(HistorySeries::systemPower, systemPower);
    for (const auto& [id, rpm] : fans) out.emplace_back(HistorySeries::fan(id), rpm);
    return out;
}

// Absent values are not in the list, so an unmeasured series and an unknown name both give none.
std::optional<double> HistorySample::value(const std::string& series) const {
    for (const auto& [name, v] : values())
        if (name == series) return v;
    return std::nullopt;
}

void MinuteStats::add(double value) {
    if (count == 0) {
        min = max = mean = value;
    } else {
        min = std::min(min, value);
        max = std::max(max, value);
        // The count is still the old one here, hence the + 1. Adding 46 to a mean of 40 over two
        // values gives 40 + 6 / 3 = 42.
        mean += (value - mean) / (count + 1);
    }
    ++count;
}

MinuteStats MinuteStats::merged(const MinuteStats& a, const MinuteStats& b) {
    // An empty side holds zeros that were never measured, and they would distort the minimum or
    // maximum.
    if (a.count == 0) return b;
    if (b.count == 0) return a;
    MinuteStats m;
    m.count = a.count + b.count;
    m.min = std::min(a.min, b.min);
    m.max = std::max(a.max, b.max);
    // Weighted by count: a mean of 40 over three samples and 60 over one give 180 / 4 = 45, not
    // 50.
    m.mean = (a.mean * a.count + b.mean * b.count) / m.count;
    return m;
}

long long minuteOf(Date date) {
    // Rounds down rather than towards zero, so 30 seconds before 1970 falls in minute -1, not 0.
    return static_cast<long long>(std::floor(date.unixSeconds() / 60.0));
}

Date minuteStart(long long minute) {
    return Date::fromUnixSeconds(static_cast<double>(minute) * 60.0);
}

}  // namespace kestrune
