#pragma once
// What the store reads on a machine where no source offers anything (a virtual machine, a desktop whose
// sensor-chip driver is not loaded): nothing, and why, in the words a Linux user can act on.
#include "core/model/wording.h"
#include "core/ports/sensor_sources.h"

namespace kestrune {

class NoSensorsSource final : public SensorSources {
public:
    static constexpr const char* message = KESTRUNE_TEXT(
        "kestrune::core",
        "No readable sensors on this machine: no hardware-monitoring driver offers a temperature or a "
        "fan. Load the drivers for its sensor chips (sudo sensors-detect names them), then start Kestrune "
        "again; or start it with --simulate to try it on a simulated laptop.");

    SourceSample read(const std::set<std::string>& skip) override;
};

}  // namespace kestrune
