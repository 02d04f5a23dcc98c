#include "core/model/chassis.h"

#include <array>
#include <utility>

namespace kestrune {

namespace {

using K = ChassisKind;

// The chassis types of the SMBIOS system enclosure structure, by number from 1. A computer that stands
// on a desk or in a rack, with no battery or keyboard of its own, is a desktop; what carries its own
// screen and battery is a laptop; enclosures that are not the computer itself (docking station,
// expansion and peripheral chassis) say nothing about it.
constexpr std::array<std::pair<std::string_view, ChassisKind>, 36> smbios = {{
    {"Other", K::unknown},
    {"Unknown", K::unknown},
    {"Desktop", K::desktop},
    {"Low profile desktop", K::desktop},
    {"Pizza box", K::desktop},
    {"Mini tower", K::desktop},
    {"Tower", K::desktop},
    {"Portable", K::laptop},
    {"Laptop", K::laptop},
    {"Notebook", K::laptop},
    {"Hand held", K::laptop},
    {"Docking station", K::unknown},
    {"All in one", K::desktop},
    {"Sub notebook", K::laptop},
    {"Space-saving", K::desktop},
    {"Lunch box", K::desktop},
    {"Main server chassis", K::desktop},
    {"Expansion chassis", K::unknown},
    {"Sub chassis", K::unknown},
    {"Bus expansion chassis", K::unknown},
    {"Peripheral chassis", K::unknown},
    {"RAID chassis", K::unknown},
    {"Rack mount chassis", K::desktop},
    {"Sealed-case PC", K::desktop},
    {"Multi-system chassis", K::desktop},
    {"Compact PCI", K::desktop},
    {"Advanced TCA", K::desktop},
    {"Blade", K::desktop},
    {"Blade enclosure", K::desktop},
    {"Tablet", K::laptop},
    {"Convertible", K::laptop},
    {"Detachable", K::laptop},
    {"IoT gateway", K::desktop},
    {"Embedded PC", K::desktop},
    {"Mini PC", K::desktop},
    {"Stick PC", K::desktop},
}};

constexpr std::array<std::pair<std::string_view, ChassisKind>, 8> deviceTree = {{
    {"desktop", K::desktop},
    {"laptop", K::laptop},
    {"convertible", K::laptop},
    {"server", K::desktop},
    {"tablet", K::laptop},
    {"handset", K::unknown},
    {"watch", K::unknown},
    {"embedded", K::desktop},
}};

}  // namespace

const char* Chassis::rawValue(ChassisKind kind) {
    switch (kind) {
        case ChassisKind::laptop:
            return "laptop";
        case ChassisKind::desktop:
            return "desktop";
        case ChassisKind::unknown:
            break;
    }
    return "unknown";
}

Chassis Chassis::fromSmbios(int type) {
    const int number = type & 0x7F;
    if (number < 1 || number > static_cast<int>(smbios.size())) return {};
    const auto& [name, kind] = smbios[static_cast<std::size_t>(number - 1)];
    // "Other" and "Unknown" name nothing a person would want to read.
    if (kind == K::unknown && number <= 2) return {};
    return {kind, std::string(name)};
}

Chassis Chassis::fromDeviceTree(std::string_view type) {
    for (const auto& [word, kind] : deviceTree) {
        if (type != word) continue;
        std::string name(word);
        name.front() = static_cast<char>(name.front() - 'a' + 'A');
        return {kind, std::move(name)};
    }
    return {};
}

}  // namespace kestrune
