#pragma once
// Readers of what the kernel publishes about the machine. Each takes the root of the file system to
// read ("/" on the machine itself, a fixture folder in tests) and never fails: what cannot be read
// counts as absent.
#include <filesystem>
#include <optional>
#include <string>

#include "core/model/thermal_state.h"

namespace kestrune {

// The processor's brand string: "model name" from proc/cpuinfo, else the Apple chip that the device
// tree names ("Apple M2 Pro"); none when neither is there.
std::optional<std::string> readBrandString(const std::filesystem::path& root);

// The thermal state from the thermal zones under sys/class/thermal (mapping in the source).
ThermalState readThermalState(const std::filesystem::path& root);

// "MacBook Pro" on Apple hardware; otherwise the product name the firmware or device tree reports, or
// "Computer" when there is none.
std::string readMachineName(const std::filesystem::path& root);

}  // namespace kestrune
