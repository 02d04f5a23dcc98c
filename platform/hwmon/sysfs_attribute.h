#pragma once
// Reading one sysfs attribute: a small text the kernel makes afresh on every read, so each call is one
// open, one read and one close, and nothing is cached.
#include <optional>
#include <string>
#include <vector>

namespace kestrune::sysfs_attribute {

// The attribute's text without trailing new lines or NUL bytes (device-tree strings end in one), or
// none when it cannot be read or is not a regular file (a FIFO or a device would block or never end).
std::optional<std::string> readText(const std::string& path);
// The attribute as a whole number, as the kernel writes hwmon and power-supply values; none when it
// cannot be read or holds no number.
std::optional<long long> readInteger(const std::string& path);
// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::string& path);

}  // namespace kestrune::sysfs_attribute
