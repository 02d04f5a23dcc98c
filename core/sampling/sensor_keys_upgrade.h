#pragma once
// Earlier versions kept what the user set of a sensor (pins, hidden and shown sensors, the tray's
// sensor) under a four-character key made up from the sensor's place among the machine's chips, which
// moved to another device when one joined. On the first start of this version those keys are mapped
// once to the identities of the sensors they meant on this machine, and a mark says it was done, so
// that a key left unmapped (its sensor was gone) is never mapped later to whatever took its place.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/user_defaults.h"

namespace kestrune {

namespace SensorKeysUpgrade {
// The mark, and its value once the keys are identities.
inline constexpr const char* markKey = "sensorKeys";
inline constexpr const char* identities = "identity";
// The settings that hold sensor keys.
inline constexpr const char* traySensorKey = "traySensor";
inline constexpr const char* listKeys[] = {"pinnedSensors", "hiddenSensors", "shownSensors"};

// Maps every stored key found in `renames` (earlier key -> identity), unless done before; keys it does
// not name are kept as they are. True when it ran now.
bool run(UserDefaults& defaults, const std::map<std::string, std::string>& renames);

// The settings as the upgrade would leave them, read without writing anything: for a one-shot run
// (`--json`), which must leave the user's file as it is. Writes go to `inner` unchanged.
class Reading : public UserDefaults {
public:
    // Both must outlive the view.
    Reading(UserDefaults& inner, const std::map<std::string, std::string>& renames);

    std::optional<std::vector<std::string>> stringArray(const std::string& key) override;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override {
        inner_.setStringArray(key, value);
    }
    std::optional<std::string> string(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override {
        inner_.setString(key, value);
    }

private:
    std::string renamed(const std::string& key) const;

    UserDefaults& inner_;
    const std::map<std::string, std::string>& renames_;
    bool done_;
};
}  // namespace SensorKeysUpgrade

}  // namespace kestrune
