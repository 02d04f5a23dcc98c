#pragma once
// The history chart's longer ranges: which stretch of time each shows, how its minutes are gathered
// into points (mean line with a min-max band), and how its time axis is labelled. Read from the
// history file; the ten-minute range stays the in-memory chart.
#include <array>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "core/export/csv_table.h"
#include "core/model/sensor.h"
#include "core/ports/history_database.h"

namespace kestrune {

enum class HistoryRange { tenMinutes, hour, day, week, month };

struct HistoryRangeInfo {
    HistoryRange range;
    const char* title;  // the picker's text
    std::chrono::seconds span;
    std::chrono::seconds bucket;  // one plotted point per bucket
    const char* axisFormat;       // a Qt date-time format for the axis labels, in local time
    int tickCount;                // labels along the axis, both ends included

    static const std::array<HistoryRangeInfo, 5>& all();
    static const HistoryRangeInfo& of(HistoryRange range);
};

struct RangePoint {
    Date time;  // the bucket's start
    double mean = 0, min = 0, max = 0;

    friend bool operator==(const RangePoint&, const RangePoint&) = default;
};

struct RangeSeries {
    std::string name;    // the chart's name: "CPU", "GPU", "SSD", "Battery", or a pinned sensor's key
    std::string stored;  // the history series it is read from
    bool pinned = false;
    std::vector<RangePoint> points;  // oldest first; buckets without data are left out
};

struct RangeChart {
    HistoryRange range = HistoryRange::hour;
    Date from, to;
    std::vector<RangeSeries> series;  // the fixed series, then one per pinned key, in pin order

    // One row per bucket time, one column per series (Celsius means), for export; a pinned sensor's
    // column is headed as sensorColumn() heads it from `sensors`.
    CsvTable table(const std::vector<Sensor>& sensors = {}) const;
};

// The ten-minute range as a table for export: one row per snapshot, the same columns as a longer range.
CsvTable recentTable(const std::deque<Snapshot>& history, const std::vector<std::string>& pinned,
                     const std::vector<Sensor>& sensors = {});

// A pinned sensor's column header, saying what the sensor list says of it: "Core 0 · Tp01 · CPU (°C)",
// with " · hidden" or " · asleep" where it is; the key alone for a sensor not among `sensors`.
std::string sensorColumn(const std::string& key, const std::vector<Sensor>& sensors);

// The chart's data for `range` (not the ten-minute one) ending at `now`.
RangeChart loadRange(HistoryDatabase& database, HistoryRange range, Date now,
                     const std::vector<std::string>& pinned);

}  // namespace kestrune
