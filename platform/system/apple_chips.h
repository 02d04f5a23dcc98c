#pragma once
// Apple's system-on-chip ids, as a device tree names them ("apple,t6020"), and the chip each one is.
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// "M2 Pro" for "t6020"; none for an id the table does not know.
std::optional<std::string> appleChipName(std::string_view socId);

}  // namespace kestrune
