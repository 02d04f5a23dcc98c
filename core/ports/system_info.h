#pragma once
// What the store and the dashboard ask of the operating system.
#include <cstddef>
#include <string>

#include "core/model/chassis.h"
#include "core/model/thermal_state.h"

namespace kestrune {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // sysctlbyname's protocol: with `value` null, stores the value's length (terminating zero
    // included) in *length; otherwise copies at most *length bytes into `value`. Returns 0 on success;
    // callers may ignore the result and look at the length alone.
    virtual int sysctlByName(const std::string& name, void* value, std::size_t* length) = 0;
    // The OS thermal state. May read files that are slow to answer: ask from the sampling queue.
    virtual ThermalState thermalState() = 0;
    // The machine's own name for the dashboard title: the Mac's family ("MacBook Pro", "MacBook") on a
    // Mac, otherwise the product name the firmware reports.
    virtual std::string machineName() = 0;
    // What kind of machine this is, as its firmware says; a machine that says nothing is unknown and is
    // drawn as the laptop always was.
    virtual Chassis chassis() { return {}; }
};

}  // namespace kestrune
