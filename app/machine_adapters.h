#pragma once
// The machine the program reads: this one's own sensor sources, or the simulated laptop behind the
// stand-in AppleSMC service, and what the machine says about itself. Chosen in this one place for the
// tray, the headless service and `--json`, so they always read the same machine the same way.
#include <chrono>
#include <memory>

#include "app/command_line.h"
#include "core/ports/clock.h"
#include "core/ports/sensor_sources.h"
#include "core/ports/system_info.h"
#include "platform/iokit/stand_in_iokit.h"

namespace kestrune {

class SourcesProvider;
class SimulatedMachine;
class SmcSensors;

class MachineAdapters {
public:
    // How long start-up waits for the sensors to be listed before it goes on without them.
    static constexpr auto listBound = std::chrono::seconds(5);

    // `clock` drives the simulated machine and must outlive the adapters.
    MachineAdapters(const CommandLine& command, Clock& clock);
    ~MachineAdapters();
    MachineAdapters(const MachineAdapters&) = delete;
    MachineAdapters& operator=(const MachineAdapters&) = delete;

    // What the store reads: the machine's sources, the SMC client of the simulated laptop, or, on a
    // machine without sensors, a source that says in its own words what is missing.
    SensorSources& sensors();
    SystemInfo& systemInfo() { return *systemInfo_; }
    // The machine's own sources, when it has any.
    SourcesProvider* machineSources() { return sources_.get(); }

private:
    StandInIOKit iokit_;
    std::shared_ptr<SimulatedMachine> machine_;  // --simulate only
    std::shared_ptr<SourcesProvider> sources_;   // on a real machine with sensors
    std::unique_ptr<SmcSensors> controller_;     // --simulate: the SMC client
    std::unique_ptr<SensorSources> noSensors_;   // neither
    std::unique_ptr<SystemInfo> systemInfo_;
};

}  // namespace kestrune
