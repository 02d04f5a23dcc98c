#pragma once
// One complete sample, handed by value from the sampling queue to the main thread.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ports/sensor_descriptions.h"
#include "core/smc/fan.h"

namespace kestrune {

struct SampleResult {
    std::map<std::string, double> readings;  // degrees Celsius, rounded to 0.1, plausible values only
    std::vector<Fan> fans;
    std::optional<double> systemPower;  // watts
    std::optional<std::string> error;   // why the sample is incomplete
    // What the platform says of its made-up keys; the same map from one opening of the controller on.
    std::shared_ptr<const SensorDescriptionMap> descriptions;
    std::set<std::string> unwired;  // keys presumed not wired to anything, left out of sight
    std::set<std::string> asleep;   // keys whose device sleeps, so they were not read

    friend bool operator==(const SampleResult&, const SampleResult&) = default;
};

}  // namespace kestrune
