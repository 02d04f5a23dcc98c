#pragma once
// The machine's own answers to the system-info port on Linux: the brand string, the machine's name and
// its chassis read once at creation, the thermal state read afresh at every call (the store asks once per
// sample, on its sampling queue, because some thermal zones answer through a slow embedded controller).
#include <filesystem>
#include <optional>
#include <string>

#include "core/ports/system_info.h"

namespace kestrune {

class LinuxSystemInfo : public SystemInfo {
public:
    // `root` is the file system to read ("/" on the machine itself).
    explicit LinuxSystemInfo(std::filesystem::path root = "/");

    int sysctlByName(const std::string& name, void* value, std::size_t* length) override;
    ThermalState thermalState() override;
    std::string machineName() override { return machineName_; }
    Chassis chassis() override { return chassis_; }

private:
    const std::filesystem::path root_;
    const std::optional<std::string> brand_;
    const std::string machineName_;
    const Chassis chassis_;
};

}  // namespace kestrune
