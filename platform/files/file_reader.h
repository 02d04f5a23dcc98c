#pragma once
// Reading what the kernel publishes as small files (sysfs attributes, proc/cpuinfo, the device tree).
// Each call opens, reads and closes: the kernel makes the text afresh on every read, so nothing is
// cached. Nothing throws; what cannot be read is absent.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::files {

// The whole file as it is, NUL bytes included; none when it cannot be read, is not a regular file (a
// FIFO or a device would block or never end) or is larger than 1 MiB (nothing the program reads comes
// close).
std::optional<std::string> readFile(const std::filesystem::path& path);
// The file's text without leading or trailing white space and NUL bytes (device-tree strings end in
// one); none when it cannot be read.
std::optional<std::string> readText(const std::filesystem::path& path);
// The file as one whole decimal number, as the kernel writes hwmon, power-supply and thermal values;
// none when it cannot be read or holds anything else.
std::optional<long long> readInteger(const std::filesystem::path& path);
// The names in a folder, sorted; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::filesystem::path& path);

// `text` without leading or trailing white space and NUL bytes.
std::string_view trim(std::string_view text);

}  // namespace kestrune::files
