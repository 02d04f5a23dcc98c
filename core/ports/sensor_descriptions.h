#pragma once
// What the platform knows about the sensors it serves under keys of its own making: the name their
// driver gives them, and a first reading from which an input counts as not wired to anything. A
// controller's own keys are named by the catalogue and have no description.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kestrune {

struct SensorDescription {
    std::string name;  // "Core 0", "Composite · nvme", "Fan 7"
    // An input whose first reading is at or above this presumably has nothing connected; it stays out
    // of sight until it reads below it.
    std::optional<double> unwiredFrom;
    // A fan whose speed is known only as a share of its maximum (see Fan::shareOnly).
    bool shareOnly = false;
    // For a value its device gave earlier and that stands until it gives a new one (a drive in standby
    // keeps its last SMART reading): when the device gave it, in seconds since 1970, as of this
    // description.
    std::optional<std::int64_t> readAt{};

    friend bool operator==(const SensorDescription&, const SensorDescription&) = default;
};

// By key: temperature keys, and "F<n>Ac" for a fan.
using SensorDescriptionMap = std::map<std::string, SensorDescription>;

}  // namespace kestrune
