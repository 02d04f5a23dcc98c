#pragma once
// One fan as the controller reports it.
#include <string>

namespace kestrune {

struct Fan {
    int id = 0;          // the fan's index in the controller, from 0; also its identity
    double rpm = 0;      // current speed
    double minRPM = 0;   // 0 when the controller does not report it
    double maxRPM = 0;   // 0 when the controller does not report it
    std::string name{};  // the driver's name of the fan; empty where the controller has none

    // The name shown: the driver's, else "Fan 1" for the controller's first fan.
    std::string label() const { return name.empty() ? "Fan " + std::to_string(id + 1) : name; }

    friend bool operator==(const Fan&, const Fan&) = default;
};

}  // namespace kestrune
