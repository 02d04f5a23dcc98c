#include "app/machine_adapters.h"

#include <cstdio>

#include "core/smc/smc_sensors.h"
#include "platform/dispatch/bounded_call.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/sources/machine_sources.h"
#include "platform/sources/no_sensors_source.h"
#include "platform/system/linux_system_info.h"

namespace kestrune {

namespace {

// The machine's sensors, listed on a thread of their own: a driver that never answers while libsensors
// lists the chips leaves the program running without sensors (the store says the service is not
// there) rather than hanging at start.
std::shared_ptr<SourcesProvider> machineSourcesWithin(std::chrono::seconds bound) {
    auto sources = callWithin("kestrune.list", bound, [] { return makeMachineSources(); });
    if (!sources) {
        std::fputs("kestrune: the sensors did not answer while being listed; going on without them\n",
                   stderr);
        return nullptr;
    }
    return std::move(*sources);
}

}  // namespace

MachineAdapters::MachineAdapters(const CommandLine& command, Clock& clock) {
    if (command.simulate) {
        machine_ = std::make_shared<SimulatedMachine>(
            clock, command.simulateHot ? SimulatedMachine::Scenario::hot : SimulatedMachine::Scenario::cycle);
        iokit_.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine_));
        systemInfo_ = std::make_unique<SimulatedSystemInfo>(*machine_);
        controller_ = std::make_unique<SmcSensors>(iokit_);
        return;
    }
    sources_ = machineSourcesWithin(listBound);
    systemInfo_ = std::make_unique<LinuxSystemInfo>();
    if (!sources_) noSensors_ = std::make_unique<NoSensorsSource>();
}

MachineAdapters::~MachineAdapters() = default;

SensorSources& MachineAdapters::sensors() {
    if (sources_) return *sources_;
    if (controller_) return *controller_;
    return *noSensors_;
}

}  // namespace kestrune
