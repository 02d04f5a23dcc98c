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

// Temperatures in degrees Celsius by sensor identity.
using Readings = std::map<std::string, double>;

struct Snapshot : Summaries {
    Date date;
    Readings readings;

    // The live sensors' readings (Sensor::live) and the summaries made from them, each counted in the
    // group its sensor is filed under.
    static Snapshot ofSensors(Date date, const std::vector<Sensor>& sensors);
    // Readings under controller keys, each counted in the group its key names.
    Snapshot(Date date, Readings readings);
    // Stands before the first sample: the distant past, no readings, nothing derived.
    static const Snapshot& empty();

private:
    Snapshot() = default;
};

}  // namespace kestrune
