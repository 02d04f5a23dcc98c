#pragma once
// Sensors whose device sleeps (a discrete GPU powered down on a hybrid laptop): reading them would wake
// the device and keep it awake at every sample. Asked on the sampling queue once before each sample's
// reads.
#include <set>
#include <string>

namespace kestrune {

class SleepingSensors {
public:
    virtual ~SleepingSensors() = default;
    // The keys whose device sleeps now: they are not read, not dropped, and shown as asleep.
    virtual std::set<std::string> asleep() = 0;
};

}  // namespace kestrune
