#pragma once
// The limit a user sets on one sensor of their own choosing: a temperature to be told of at or above,
// or a fan speed to be told of under. Kept by the sensor's identity, so it waits for a sensor that is
// gone and holds again when it returns.
#include <map>
#include <optional>
#include <string>

#include "core/ports/user_defaults.h"

namespace kestrune {

struct SensorLimit {
    double value = 0;    // degrees Celsius, or rpm for a fan
    bool below = false;  // a fan's limit: told when it turns slower

    // Whether a limit could have been set by a person: a temperature from -40 to 150 °C, a fan speed
    // above 0 and up to 30000 rpm, and a number. Anything else, hand-edited or corrupt, is no limit.
    bool usable() const;

    friend bool operator==(const SensorLimit&, const SensorLimit&) = default;

    static constexpr double lowestTemperature = -40, highestTemperature = 150;
    static constexpr double highestSpeed = 30000;
};

// By sensor identity (Sensor::key, Fan::key).
using SensorLimits = std::map<std::string, SensorLimit>;

// The limits as the settings keep them: entries "identity<TAB>above<TAB>70" or "…<TAB>below<TAB>1000".
namespace StoredSensorLimits {
inline constexpr const char* key = "sensorLimits";
// What is stored; an entry that is not a usable limit on a usable identity is none.
SensorLimits read(UserDefaults& defaults);
// Sets or (with none) removes one sensor's limit, keeping the others; a sensor that is gone keeps its
// own. False, and nothing written, for an unusable limit or identity, or a new entry past the limit of
// entries.
bool write(UserDefaults& defaults, const std::string& identity, const std::optional<SensorLimit>& limit);
}  // namespace StoredSensorLimits

}  // namespace kestrune
