#pragma once
// What kind of machine this is, as its firmware says: from the SMBIOS chassis type on PCs and the
// device tree's "chassis-type" on ARM boards. The dashboard draws a desktop differently from a laptop;
// what is not known is drawn as a laptop, as it always was.
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

enum class ChassisKind { unknown, laptop, desktop };

struct Chassis {
    ChassisKind kind = ChassisKind::unknown;
    // The firmware's own word for it when it has one worth showing: "Tower", "Mini PC", "Convertible".
    std::string name{};
    // Apple hardware keeps the drawing made for it, whatever its chassis.
    bool mac = false;

    bool drawnAsDesktop() const { return kind == ChassisKind::desktop && !mac; }

    // "laptop", "desktop" or "unknown", as data out writes it.
    static const char* rawValue(ChassisKind kind);
    // The SMBIOS chassis type byte (bit 7, the lock, is ignored); a number SMBIOS does not
    // list is unknown, with no name.
    static Chassis fromSmbios(int type);
    // The device tree's string ("desktop", "laptop", "convertible", "server", "tablet", "handset",
    // "watch", "embedded"); anything else is unknown.
    static Chassis fromDeviceTree(std::string_view type);

    friend bool operator==(const Chassis&, const Chassis&) = default;
};

}  // namespace kestrune
