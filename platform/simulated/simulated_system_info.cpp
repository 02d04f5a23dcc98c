/*
 * Answers sysctl lookups by name, with a value for the brand string alone.
 */
#include "platform/simulated/simulated_system_info.h"

#include "platform/system/sysctl_string.h"

namespace kestrune {

int SimulatedSystemInfo::sysctlByName(const std::string& name, void* value, std::size_t* length) {
    // Any other name passes nullopt, which stays distinct from an empty string.
    return sysctlString(
        name == brandStringSysctlName ? std::optional(SimulatedMachine::brand()) : std::nullopt, value,
        length);
}

}  // namespace kestrune
