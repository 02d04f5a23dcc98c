#pragma once
// One moment's temperature readings with the five summary values every surface shows: a plain value.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/sensor.h"
#include "core/model/summaries.h"
#include "core/ports/clock.h"

namespace kestrune {

// Temperatures in degrees Celsius by controller key.
using Readings = std::map<std::string, double>;

// The readings of the live sensors only (Sensor::live): what every summary is made from.
Readings liveReadings(const std::vector<Sensor>& sensors);

struct Snapshot : Summaries {
    Date date;
    Readings readings;

    Snapshot(Date date, Readings readings);
    // Stands before the first sample: the distant past, no readings, nothing derived.
    static const Snapshot& empty();

private:
    Snapshot() = default;
};

}  // namespace kestrune
