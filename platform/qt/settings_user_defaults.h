#pragma once
// The user defaults in QSettings, organisation and application "Kestrune" (on Linux an INI file under
// the user's configuration folder; tests move it with QSettings::setPath). Main thread only.
#include <QSettings>

#include "core/ports/user_defaults.h"

namespace kestrune {

class SettingsUserDefaults : public UserDefaults {
public:
    SettingsUserDefaults();

    std::optional<std::vector<std::string>> stringArray(const std::string& key) override;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override;
    std::optional<std::string> string(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;

private:
    QSettings settings_;
};

}  // namespace kestrune
