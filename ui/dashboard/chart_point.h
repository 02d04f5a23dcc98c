#pragma once
// One plotted point of the history chart.
#include <string>

#include "core/ports/clock.h"

namespace kestrune {

struct ChartPoint {
    std::string series;  // "CPU", "GPU", "SSD", "Battery", or a pinned sensor's key
    Date date;           // the snapshot's date
    double value = 0;    // degrees Celsius, already clamped to the chart's range
    bool pinned = false;

    // The series, "-" and the date as seconds since the reference date in the shortest text that
    // reads back as the same double: unique within one chart.
    std::string id() const;

    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

}  // namespace kestrune
