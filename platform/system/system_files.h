#pragma once
// Readers of what the kernel publishes about the machine. Each takes the root of the file system to
// read ("/" on the machine itself, a fixture folder in tests) and never fails: what cannot be read
// counts as absent.
#include <filesystem>
#include <optional>
#include <string>

#include "core/model/chassis.h"
#include "core/model/thermal_state.h"

namespace kestrune {

// The processor's brand string: "model name" from proc/cpuinfo, else the Apple chip that the device
// tree names ("Apple M2 Pro"); none when neither is there.
std::optional<std::string> readBrandString(const std::filesystem::path& root);

// The thermal state from the thermal zones under sys/class/thermal (mapping in the source).
ThermalState readThermalState(const std::filesystem::path& root);

// On Apple hardware the machine's family ("MacBook", "MacBook Air", "Mac mini") from its model identifier
// or the device tree's model, else "MacBook Pro"; otherwise the product name the firmware or device tree
// reports, runs of white space collapsed, with the board's vendor and name standing in for firmware
// placeholders, or "Computer" when there is none of these.
std::string readMachineName(const std::filesystem::path& root);

// The kind of machine: the SMBIOS chassis type under sys/class/dmi/id, else the device tree's
// chassis-type; unknown when neither says. Apple hardware is marked as such.
Chassis readChassis(const std::filesystem::path& root);

}  // namespace kestrune
