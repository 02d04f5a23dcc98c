#include "platform/system/system_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/sysfs/sysfs_reader.h"
#include "platform/system/apple_chips.h"

namespace kestrune {

namespace fs = std::filesystem;

namespace {

// A file's text, trimmed; none when it cannot be read or is empty.
std::optional<std::string> readLine(const fs::path& path) {
    auto value = sysfs::readText(path);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The device tree's "compatible" list: zero-separated, most specific first ("apple,j414s", "apple,t6020",
// "apple,arm-platform").
std::vector<std::string> deviceTreeCompatible(const fs::path& root) {
    std::vector<std::string> entries;
    auto text = sysfs::readFile(root / "sys/firmware/devicetree/base/compatible");
    if (!text) return entries;
    std::istringstream in(*text);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (!entry.empty()) entries.push_back(entry);
    return entries;
}

}  // namespace

std::optional<std::string> readBrandString(const fs::path& root) {
    if (auto cpuinfo = sysfs::readFile(root / "proc/cpuinfo")) {
        std::istringstream in(*cpuinfo);
        for (std::string line; std::getline(in, line);) {
            auto colon = line.find(':');
            if (colon == std::string::npos ||
                sysfs::trim(std::string_view(line).substr(0, colon)) != "model name")
                continue;
            auto value = sysfs::trim(std::string_view(line).substr(colon + 1));
            if (!value.empty()) return std::string(value);
        }
    }
    // arm64 kernels name no processor in cpuinfo; on Apple hardware the device tree names the chip.
    for (const auto& entry : deviceTreeCompatible(root)) {
        if (!entry.starts_with("apple,")) continue;
        if (auto chip = appleChipName(std::string_view(entry).substr(6))) return "Apple " + *chip;
    }
    return std::nullopt;
}

// Thermal zones publish their temperature and trip points in millidegrees Celsius. Each zone maps to a
// state, and the machine's state is the worst zone's:
//   critical: at or above a "hot" or "critical" trip point (the kernel is about to act in an emergency);
//   serious:  at or above a "passive" trip point (the kernel is throttling to cool down);
//   fair:     within 10 degrees of the lowest passive, hot or critical trip point;
//   nominal:  otherwise.
// "active" trip points only switch fans on and say nothing about pressure. Trip points at or below zero
// are disabled ones (drivers publish them as placeholders) and are skipped, as are zones whose
// temperature cannot be read. No zones at all is nominal.
ThermalState readThermalState(const fs::path& root) {
    constexpr long long fairMargin = 10000;  // millidegrees
    ThermalState state = ThermalState::nominal;
    std::error_code ec;
    for (fs::directory_iterator it(root / "sys/class/thermal", ec), end; !ec && it != end; it.increment(ec)) {
        const auto zone = it->path();
        if (!zone.filename().string().starts_with("thermal_zone")) continue;
        auto temp = sysfs::readInteger(zone / "temp");
        if (!temp) continue;
        std::optional<long long> lowestPressure;  // lowest passive, hot or critical trip
        for (int i = 0;; ++i) {
            const auto prefix = "trip_point_" + std::to_string(i);
            auto type = readLine(zone / (prefix + "_type"));
            if (!type) break;
            auto trip = sysfs::readInteger(zone / (prefix + "_temp"));
            if (!trip || *trip <= 0) continue;
            ThermalState level;
            if (*type == "hot" || *type == "critical")
                level = ThermalState::critical;
            else if (*type == "passive")
                level = ThermalState::serious;
            else
                continue;
            if (*temp >= *trip) state = std::max(state, level);
            if (!lowestPressure || *trip < *lowestPressure) lowestPressure = *trip;
        }
        if (lowestPressure && *temp >= *lowestPressure - fairMargin)
            state = std::max(state, ThermalState::fair);
    }
    return state;
}

namespace {
// What firmware writes when the maker left a field unset.
bool isPlaceholder(const std::string& value) {
    static constexpr std::array<std::string_view, 9> placeholders{"to be filled by o.e.m.",
                                                                  "system product name",
                                                                  "system version",
                                                                  "default string",
                                                                  "not applicable",
                                                                  "not specified",
                                                                  "none",
                                                                  "n/a",
                                                                  "unknown"};
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(placeholders.begin(), placeholders.end(), lower) != placeholders.end();
}

std::optional<std::string> dmiField(const fs::path& root, const char* name) {
    auto value = readLine(root / "sys/class/dmi/id" / name);
    if (!value || isPlaceholder(*value)) return std::nullopt;
    return value;
}
}  // namespace

std::string readMachineName(const fs::path& root) {
    auto vendor = dmiField(root, "sys_vendor");
    auto compatible = deviceTreeCompatible(root);
    auto model = readLine(root / "sys/firmware/devicetree/base/model");
    bool apple = (vendor && vendor->starts_with("Apple")) ||
                 (!compatible.empty() && compatible.front().starts_with("apple,")) ||
                 (model && model->starts_with("Apple "));
    if (apple) return "MacBook Pro";

    // Some makers put a bare order code in the product name ("20QDCTO1WW") and the name a person knows in
    // the family ("ThinkPad X1 Carbon 7th"); others put the full name in the product name ("Latitude 7490"
    // under the family "Latitude"). A product name without a space is taken for an order code.
    auto name = dmiField(root, "product_name");
    auto family = dmiField(root, "product_family");
    if (name && (!family || name->find(' ') != std::string::npos)) return *name;
    if (family) return *family;
    if (model) return *model;
    return "Computer";
}

}  // namespace kestrune
