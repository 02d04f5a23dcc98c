/*
 * Binds the system file readers to one root and answers sysctl queries from the stored brand
 * string.
 */
#include "platform/system/linux_system_info.h"

#include "platform/system/sysctl_string.h"
#include "platform/system/system_files.h"

namespace kestrune {

// `root_` is declared first, so it is set before the readers that use it run.
LinuxSystemInfo::LinuxSystemInfo(std::filesystem::path root)
    : root_(std::move(root)),
      brand_(readBrandString(root_)),
      machineName_(readMachineName(root_)),
      chassis_(readChassis(root_)) {}

int LinuxSystemInfo::sysctlByName(const std::string& name, void* value, std::size_t* length) {
    // Any other name passes no value, which gives -1.
    return sysctlString(name == brandStringSysctlName ? brand_ : std::nullopt, value, length);
}

ThermalState LinuxSystemInfo::thermalState() {
    return readThermalState(root_);
}

}  // namespace kestrune
