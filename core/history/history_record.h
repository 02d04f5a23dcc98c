#pragma once
// The values the long history keeps: one row of summaries per sample, one-minute statistics of every
// series, and the connection readings. Plain values, made on the main thread and written on the
// history queue.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/connection/connection_reading.h"
#include "core/model/snapshot.h"
#include "core/ports/clock.h"
#include "core/smc/fan.h"

namespace kestrune {

// Every kept series has a stable name: the summaries by SummaryInfo::series, fans as "fan0", "fan1", ...,
// and each sensor as "sensor:" and its controller key. Names are data, never part of a statement.
namespace HistorySeries {
inline constexpr const char* systemPower = "system_power";
inline constexpr const char* sensorPrefix = "sensor:";

std::string fan(int id);
std::string sensor(const std::string& key);
// The fan's id for "fan3", or none.
std::optional<int> fanId(const std::string& series);
// The controller key for "sensor:TC0P", or none.
std::optional<std::string> sensorKey(const std::string& series);
// The temperature summaries, in the order every table and export shows them.
const std::vector<std::string>& temperatureSummaries();
// Units the file stores a series in per unit of its value: tenths for degrees and watts, whole
// revolutions per minute for fans (so a fan reaching 32767 rpm still fits).
int storedScale(const std::string& series);
}  // namespace HistorySeries

// One sample's summaries at full resolution.
struct HistorySample : Summaries {
    Date date;
    std::optional<double> systemPower;
    std::vector<std::pair<int, double>> fans;  // id, rpm; by id

    static HistorySample from(const Snapshot& snapshot, const std::vector<Fan>& fans,
                              std::optional<double> systemPower);
    // Every present summary as (series, value), temperatures first, then power, then fans.
    std::vector<std::pair<std::string, double>> values() const;
    std::optional<double> value(const std::string& series) const;

    friend bool operator==(const HistorySample&, const HistorySample&) = default;
};

// Minimum, mean and maximum of one series over (part of) one minute, and how many samples made them.
struct MinuteStats {
    double min = 0, mean = 0, max = 0;
    int count = 0;

    void add(double value);
    // The statistics of both sets of samples together.
    static MinuteStats merged(const MinuteStats& a, const MinuteStats& b);

    friend bool operator==(const MinuteStats&, const MinuteStats&) = default;
};

struct MinuteAggregate {
    std::string series;
    long long minute = 0;  // whole minutes since 1970-01-01 00:00 UTC
    MinuteStats stats;

    friend bool operator==(const MinuteAggregate&, const MinuteAggregate&) = default;
};

// One minute of one series as a chart or an export reads it back.
struct MinutePoint {
    Date start;
    double min = 0, mean = 0, max = 0;

    friend bool operator==(const MinutePoint&, const MinutePoint&) = default;
};

// What one transaction writes.
struct HistoryBatch {
    std::vector<HistorySample> samples;
    std::vector<MinuteAggregate> minutes;  // may continue a minute an earlier batch began
    std::vector<ConnectionReading> connections;

    bool empty() const { return samples.empty() && minutes.empty() && connections.empty(); }
};

long long minuteOf(Date date);
Date minuteStart(long long minute);

}  // namespace kestrune
