/*
 * Binds one key to the hub's defaults and turns the hub's written signal into changed when the
 * keys match, in the writing binding too.
 */
#include "platform/ui/stored_setting.h"

#include <string>

namespace kestrune {

StoredSetting::StoredSetting(SettingHub& hub, std::string key, std::string defaultValue, QObject* parent)
    : QObject(parent), hub_(hub), key_(std::move(key)), default_(std::move(defaultValue)) {
    connect(&hub_, &SettingHub::written, this, [this](const std::string& key) {
        if (key == key_) emit changed();
    });
}

std::string StoredSetting::value() const {
    return hub_.defaults().string(key_).value_or(default_);
}

void StoredSetting::setValue(const std::string& value) {
    UserDefaults& defaults = hub_.defaults();
    // A missing key equals no string, so writing the default still stores it.
    if (defaults.string(key_) == value) return;
    defaults.setString(key_, value);
    emit hub_.written(key_);
}

}  // namespace kestrune
