#pragma once
// Why a sample is incomplete. A sample carries the English text, which data out reports as it is; a
// window rewords it in the user's language through the same patterns that made it.
#include <string>

#include "core/model/wording.h"

namespace kestrune::SampleErrors {

inline constexpr const char* accessFailedPattern =
    KESTRUNE_TEXT("kestrune::core", "Sensor access failed: %1");
inline constexpr const char* stoppedAnsweringPattern =
    KESTRUNE_TEXT("kestrune::core", "%1 stopped answering");
inline constexpr const char* noTemperatureSensors =
    KESTRUNE_TEXT("kestrune::core", "Connected, but no temperature sensors were found");

// The controller's open call failed, with its result in hexadecimal ("0xe00002c1") for %1.
inline constexpr const char* openFailedPattern =
    KESTRUNE_TEXT("kestrune::core", "Could not open AppleSMC (error %1)");

// "Sensor access failed: " and why.
std::string accessFailed(const std::string& why);
// The sensors that stopped answering, by name, and that they did.
std::string stoppedAnswering(const std::string& names);

// `english`, an error a sample carried, in `wording`'s language: a text marked whole, or one of the
// patterns above (or the controller's own) around a part that is reworded in turn; anything else as it is.
std::string worded(const std::string& english, const Wording& wording);

}  // namespace kestrune::SampleErrors
