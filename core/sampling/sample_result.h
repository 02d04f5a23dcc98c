#pragma once
// One complete sample, handed by value from the sampling queue to the main thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/smc/fan.h"

namespace kestrune {

struct SampleResult {
    std::map<std::string, double> readings;  // degrees Celsius, rounded to 0.1, plausible values only
    std::vector<Fan> fans;
    std::optional<double> systemPower;  // watts
    std::optional<std::string> error;   // why the sample is incomplete

    friend bool operator==(const SampleResult&, const SampleResult&) = default;
};

}  // namespace kestrune
