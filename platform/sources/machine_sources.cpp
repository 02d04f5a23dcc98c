/*
 * Opens the sources in a fixed order and hands them to one provider, which lists their sensors in
 * that order; a source that fails to open is left out.
 */
#include "platform/sources/machine_sources.h"

#include "platform/battery/battery_source.h"
#include "platform/hwmon/libsensors_source.h"
#include "platform/sources/deadline_source.h"
#include "platform/udisks/udisks_source.h"

namespace kestrune {

std::unique_ptr<SourcesProvider> makeMachineSources(const MachineSourcesOptions& options) {
    std::vector<std::unique_ptr<SensorSource>> sources;
    if (auto sensors = LibsensorsReader::open(options.sensorsConfig))
        sources.push_back(std::make_unique<DeadlineSource>(
            std::make_shared<LibsensorsSource>(std::move(sensors), options.clock)));
    NvmlOptions nvml = options.nvml;
    if (!nvml.clock) nvml.clock = options.clock;
    if (std::shared_ptr<NvmlSource> gpus = NvmlSource::open(nvml))
        sources.push_back(std::make_unique<DeadlineSource>(std::move(gpus)));
    sources.push_back(std::make_unique<BatterySource>(PowerSupplyReader(options.powerSupplyRoot)));
    if (options.diskService) {
        // The callback holds its own copy of the root, so it does not depend on `options` staying
        // alive.
        if (auto drives = UDisksSource::open([root = options.sysRoot] { return hwmonDrives(root); }))
            sources.push_back(std::move(drives));
    }
    auto provider = std::make_unique<SourcesProvider>(std::move(sources));
    // The battery source is in the list even on a desktop, so only the gathered offer tells
    // whether there is anything to read.
    if (!provider->hasSensor()) return nullptr;
    return provider;
}

}  // namespace kestrune
