#pragma once
// The system-info port for the simulated machine: its brand string and machine name, and the thermal
// state its model is in.
#include "core/ports/system_info.h"
#include "platform/simulated/simulated_machine.h"

namespace kestrune {

class SimulatedSystemInfo : public SystemInfo {
public:
    // The machine must outlive this.
    explicit SimulatedSystemInfo(const SimulatedMachine& machine) : machine_(machine) {}

    int sysctlByName(const std::string& name, void* value, std::size_t* length) override;
    ThermalState thermalState() override { return static_cast<ThermalState>(machine_.thermalState()); }
    std::string machineName() override { return SimulatedMachine::machineName(); }
    // An Apple laptop, drawn as the design draws it; no chassis name, so nothing shown changes.
    Chassis chassis() override { return {ChassisKind::laptop, {}, true}; }

private:
    const SimulatedMachine& machine_;
};

}  // namespace kestrune
