#pragma once
// One complete sample, handed by value from the sampling queue to the main thread.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/sensor.h"
#include "core/smc/fan.h"

namespace kestrune {

struct SampleResult {
    // In key order (keyOrder): every plausible temperature (degrees Celsius, rounded to 0.1) and every sensor
    // whose device sleeps (not read, marked asleep), with its name and group.
    std::vector<Sensor> sensors;
    std::vector<Fan> fans;
    std::optional<double> systemPower;  // watts
    std::optional<std::string> error;   // why the sample is incomplete
    std::set<std::string> unwired;      // keys presumed not wired to anything, left out of sight

    // The values read, by key: the sleeping sensors left out.
    std::map<std::string, double> readings() const;
    // The keys whose device sleeps, so they were not read.
    std::set<std::string> asleep() const;

    friend bool operator==(const SampleResult&, const SampleResult&) = default;
};

}  // namespace kestrune
