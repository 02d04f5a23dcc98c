/*
 * Translates stored sensor keys through a rename map, either for good or only in the values handed
 * back. The run function rewrites the settings and then sets the mark, while Reading does the same
 * lookup at each get. Once the mark is present, both leave keys as stored.
 */
#include "core/sampling/sensor_keys_upgrade.h"

#include <vector>

namespace kestrune {

bool SensorKeysUpgrade::run(UserDefaults& defaults, const std::map<std::string, std::string>& renames) {
    // A missing mark is an empty optional, which compares unequal to the text, so a first start
    // goes on.
    if (defaults.string(markKey) == std::string(identities)) return false;
    auto renamed = [&renames](const std::string& key) {
        auto it = renames.find(key);
        return it == renames.end() ? key : it->second;
    };
    if (!renames.empty()) {
        for (const char* list : listKeys) {
            auto stored = defaults.stringArray(list);
            if (!stored) continue;
            std::vector<std::string> keys;
            keys.reserve(stored->size());
            for (const auto& key : *stored) keys.push_back(renamed(key));
            if (keys != *stored) defaults.setStringArray(list, keys);
        }
        if (auto tray = defaults.string(traySensorKey); tray && renamed(*tray) != *tray)
            defaults.setString(traySensorKey, renamed(*tray));
    }
    // Set last, so a run cut short leaves no mark and the next call maps again. An empty map still
    // sets it and uses up the one chance.
    defaults.setString(markKey, identities);
    return true;
}

namespace SensorKeysUpgrade {

// The mark is read once, here; a later run on the same settings does not change done_.
Reading::Reading(UserDefaults& inner, const std::map<std::string, std::string>& renames)
    : inner_(inner), renames_(renames), done_(inner.string(markKey) == std::string(identities)) {}

std::string Reading::renamed(const std::string& key) const {
    auto it = renames_.find(key);
    return done_ || it == renames_.end() ? key : it->second;
}

std::optional<std::vector<std::string>> Reading::stringArray(const std::string& key) {
    auto stored = inner_.stringArray(key);
    if (!stored || done_) return stored;
    // Arrays under other keys come back as stored, even if an entry matches an earlier key.
    for (const char* list : listKeys)
        if (key == list)
            for (auto& entry : *stored) entry = renamed(entry);
    return stored;
}

std::optional<std::string> Reading::string(const std::string& key) {
    auto stored = inner_.string(key);
    if (stored && key == traySensorKey) return renamed(*stored);
    return stored;
}

}  // namespace SensorKeysUpgrade

}  // namespace kestrune
