#pragma once
// The names a user gave sensors in place of their drivers' ("Case intake" for "AUXTIN1 · nct6798"),
// by the sensor's identity, so a sensor that is gone keeps its name for when it returns.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "core/ports/user_defaults.h"

namespace kestrune {

using SensorNames = std::map<std::string, std::string>;

namespace StoredSensorNames {
// Entries "identity<TAB>name".
inline constexpr const char* key = "sensorNames";
// Room for a name a person would give, in characters; more is not one this program stored.
inline constexpr std::size_t nameLength = 64;

// The name as it is kept: without the spaces around it.
std::string trimmed(std::string_view name);
// Valid UTF-8 of 1 to nameLength characters, none of them a control character, not only spaces.
bool usableName(std::string_view name);

// What is stored; an entry that is not a usable name on a usable identity is none.
SensorNames read(UserDefaults& defaults);
// Gives one sensor its user's name (trimmed), or with an empty one restores its driver's, keeping the
// others. False, and nothing written, for an unusable name or identity, or a new entry past the limit
// of entries.
bool write(UserDefaults& defaults, const std::string& identity, std::string_view name);
}  // namespace StoredSensorNames

}  // namespace kestrune
