#pragma once
// The machine's own sensor sources, wired in one place: a new source is one line here.
#include <memory>
#include <string>

#include "platform/nvml/nvml_source.h"
#include "platform/sources/sources_provider.h"

namespace kestrune {

struct MachineSourcesOptions {
    std::string sensorsConfig;  // empty: the system's libsensors configuration
    std::string powerSupplyRoot = "/sys/class/power_supply";
    NvmlOptions nvml{};
    std::string sysRoot = "/sys";  // where the drives that hwmon chips show are looked up
    // The drives the disk service on the system bus reports; tests of recorded machines leave the
    // host's out.
    bool diskService = true;
    // What spaces the reads of devices whose reads count as use, and dates them; the system's clocks when
    // none. Also NVML's, unless `nvml` has its own.
    std::shared_ptr<const Clock> clock{};
};

// The provider over this machine's sources, or none when none offers anything (or libsensors cannot
// start), so that the AppleSMC service is only offered where there is something to serve. Every reading
// it serves has a deadline (DeadlineSource), but the disk service's drives, whose values are the
// service's cached ones, taken in from its signals. Starts libsensors on the calling thread; see
// LibsensorsReader for the threading rule the provider then follows.
std::unique_ptr<SourcesProvider> makeMachineSources(const MachineSourcesOptions& options = {});

}  // namespace kestrune
