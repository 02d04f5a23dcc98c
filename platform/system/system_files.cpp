#include "platform/system/system_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/file_reader.h"
#include "platform/system/apple_chips.h"

namespace kestrune {

namespace fs = std::filesystem;

namespace {

// Runs of white space as one space: firmware and processors pad their names ("Core(TM)2 Duo CPU     T7200").
std::string collapsed(std::string_view s) {
    std::string out;
    for (char c : files::trim(s)) {
        bool blank = std::isspace(static_cast<unsigned char>(c));
        if (!blank) {
            out += c;
        } else if (out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

// A file's text, trimmed; none when it cannot be read or is empty.
std::optional<std::string> readLine(const fs::path& path) {
    auto value = files::readText(path);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The device tree's "compatible" list: zero-separated, most specific first ("apple,j414s", "apple,t6020",
// "apple,arm-platform").
std::vector<std::string> deviceTreeCompatible(const fs::path& root) {
    std::vector<std::string> entries;
    auto text = files::readFile(root / "sys/firmware/devicetree/base/compatible");
    if (!text) return entries;
    std::istringstream in(*text);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (!entry.empty()) entries.push_back(entry);
    return entries;
}

}  // namespace

std::optional<std::string> readBrandString(const fs::path& root) {
    if (auto cpuinfo = files::readFile(root / "proc/cpuinfo")) {
        std::istringstream in(*cpuinfo);
        for (std::string line; std::getline(in, line);) {
            auto colon = line.find(':');
            if (colon == std::string::npos ||
                files::trim(std::string_view(line).substr(0, colon)) != "model name")
                continue;
            auto value = collapsed(std::string_view(line).substr(colon + 1));
            if (!value.empty()) return value;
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
        auto temp = files::readInteger(zone / "temp");
        if (!temp) continue;
        std::optional<long long> lowestPressure;  // lowest passive, hot or critical trip
        for (int i = 0;; ++i) {
            const auto prefix = "trip_point_" + std::to_string(i);
            auto type = readLine(zone / (prefix + "_type"));
            if (!type) break;
            auto trip = files::readInteger(zone / (prefix + "_temp"));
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
    static constexpr std::array<std::string_view, 12> placeholders{"to be filled by o.e.m.",
                                                                   "system product name",
                                                                   "system version",
                                                                   "system manufacturer",
                                                                   "default string",
                                                                   "not applicable",
                                                                   "not specified",
                                                                   "none",
                                                                   "n/a",
                                                                   "unknown",
                                                                   "0123456789",
                                                                   "o.e.m."};
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(placeholders.begin(), placeholders.end(), lower) != placeholders.end();
}

std::optional<std::string> dmiField(const fs::path& root, const char* name) {
    auto value = readLine(root / "sys/class/dmi/id" / name);
    if (!value) return std::nullopt;
    std::string text = collapsed(*value);
    if (text.empty() || isPlaceholder(text)) return std::nullopt;
    return text;
}

// The family of an Apple machine from its model identifier ("MacBook2,1", "MacBookPro15,2") or the
// device tree's model ("Apple MacBook Air (M2, 2022)"); none for a name that is neither.
std::optional<std::string> appleFamily(std::string_view name) {
    if (name.starts_with("Apple ")) name.remove_prefix(6);
    // Longest first: "MacBookPro" is also a "MacBook".
    static constexpr std::pair<std::string_view, std::string_view> families[] = {
        {"MacBookPro", "MacBook Pro"},  {"MacBook Pro", "MacBook Pro"}, {"MacBookAir", "MacBook Air"},
        {"MacBook Air", "MacBook Air"}, {"MacBook", "MacBook"},         {"Macmini", "Mac mini"},
        {"Mac mini", "Mac mini"},       {"MacPro", "Mac Pro"},          {"Mac Pro", "Mac Pro"},
        {"iMacPro", "iMac Pro"},        {"iMac Pro", "iMac Pro"},       {"iMac", "iMac"},
        {"Mac Studio", "Mac Studio"},
    };
    for (const auto& [prefix, family] : families) {
        if (!name.starts_with(prefix)) continue;
        // The family ends the name, or a model number, a space or a bracket follows it.
        std::string_view rest = name.substr(prefix.size());
        if (rest.empty() || rest.front() == ' ' || rest.front() == '(' ||
            std::isdigit(static_cast<unsigned char>(rest.front())))
            return std::string(family);
    }
    return std::nullopt;
}
}  // namespace

namespace {
bool appleHardware(const fs::path& root) {
    auto vendor = dmiField(root, "sys_vendor");
    auto compatible = deviceTreeCompatible(root);
    auto model = readLine(root / "sys/firmware/devicetree/base/model");
    return (vendor && vendor->starts_with("Apple")) ||
           (!compatible.empty() && compatible.front().starts_with("apple,")) ||
           (model && model->starts_with("Apple "));
}
}  // namespace

Chassis readChassis(const fs::path& root) {
    Chassis chassis;
    if (auto type = readLine(root / "sys/class/dmi/id/chassis_type")) {
        int number = 0;
        const char* end = type->data() + type->size();
        if (auto [at, error] = std::from_chars(type->data(), end, number); error == std::errc{} && at == end)
            chassis = Chassis::fromSmbios(number);
    }
    if (chassis.kind == ChassisKind::unknown) {
        // A device-tree property is a string with its terminating zero.
        if (auto type = files::readFile(root / "sys/firmware/devicetree/base/chassis-type"))
            chassis = Chassis::fromDeviceTree(std::string_view(type->c_str()));
    }
    chassis.mac = appleHardware(root);
    return chassis;
}

std::string readMachineName(const fs::path& root) {
    auto model = readLine(root / "sys/firmware/devicetree/base/model");
    if (appleHardware(root)) {
        if (auto product = dmiField(root, "product_name")) {
            if (auto family = appleFamily(*product)) return *family;
        }
        if (model) {
            if (auto family = appleFamily(*model)) return *family;
        }
        return "MacBook Pro";
    }

    // Some makers put a bare order code in the product name ("20QDCTO1WW") and the name a person knows in
    // the family ("ThinkPad X1 Carbon 7th"); others put the full name in the product name ("Latitude 7490"
    // under the family "Latitude"). A product name without a space is taken for an order code.
    auto name = dmiField(root, "product_name");
    auto family = dmiField(root, "product_family");
    if (name && (!family || name->find(' ') != std::string::npos)) return *name;
    if (family) return *family;
    // A desktop board whose maker left the product unnamed is known by its board.
    auto boardVendor = dmiField(root, "board_vendor");
    if (auto board = dmiField(root, "board_name")) return boardVendor ? *boardVendor + " " + *board : *board;
    if (model) return collapsed(*model);
    return "Computer";
}

}  // namespace kestrune
