#pragma once
// The user defaults in QSettings, organisation and application "Kestrune" (on Linux an INI file under
// the user's configuration folder; tests move it with QSettings::setPath). Main thread only.
//
// The file is outside input: string arrays are read from its text, never through Qt's decoding of
// "@Variant(...)" values, which trusts sizes written in the file. Where there is no usable file (no
// home folder; something other than a regular file in its place) settings live in memory for the
// session.
#include <QSettings>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/user_defaults.h"

namespace kestrune {

class SettingsUserDefaults : public UserDefaults {
public:
    enum class Storage { file, memory };

    // Storage::file falls back to memory when the settings file is there but is not a regular file
    // (reading a FIFO would wait for ever).
    explicit SettingsUserDefaults(Storage storage = Storage::file);

    bool inMemory() const { return !settings_; }

    std::optional<std::vector<std::string>> stringArray(const std::string& key) override;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override;
    std::optional<std::string> string(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;

    // Lists longer than this are not ours; reading stops rather than walk a corrupt size.
    static constexpr int maxArraySize = 4096;

private:
    // The file's entries as written, read once; what this process writes is kept beside them.
    const std::map<std::string, std::string>& entries();

    std::unique_ptr<QSettings> settings_;
    std::optional<std::map<std::string, std::string>> entries_;  // none: in memory
    std::map<std::string, std::vector<std::string>> memoryArrays_;
    std::map<std::string, std::string> memoryStrings_;
};

}  // namespace kestrune
