#pragma once
// The user defaults in the settings file under the user's configuration folder, where QSettings puts
// organisation and application "Kestrune" (tests move it with QSettings::setPath). The file's text is
// read and written by SettingsCodec, never decoded by Qt. Where there is no usable file (no home
// folder; something other than a regular file in its place) settings live in memory for the session.
// Main thread only.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/user_defaults.h"
#include "platform/qt/settings_codec.h"

namespace kestrune {

class SettingsUserDefaults : public UserDefaults {
public:
    enum class Storage { file, memory };

    // Storage::file falls back to memory when the settings file is there but is not a regular file
    // (reading a FIFO would wait for ever).
    explicit SettingsUserDefaults(Storage storage = Storage::file);

    bool inMemory() const { return !file_; }
    // Told, once, the first time the file cannot be written: why, with the file's path. The values stay
    // in memory for the session whatever the file does.
    void onWriteFailure(std::function<void(const std::string&)> tell) { tellFailure_ = std::move(tell); }

    std::optional<std::vector<std::string>> stringArray(const std::string& key) override;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override;
    std::optional<std::string> string(const std::string& key) override;
    void setString(const std::string& key, const std::string& value) override;

    static constexpr int maxArraySize = SettingsCodec::maxArraySize;

private:
    // The file's entries as written, read once; what this process writes is kept beside them.
    const SettingsCodec::Entries& entries();
    // Applies `change` to the file as it is now and writes it back whole, at once, so a crash loses
    // nothing and what another process wrote since is kept.
    template <typename Change>
    void write(Change change);

    std::optional<std::filesystem::path> file_;      // none: in memory
    std::optional<SettingsCodec::Entries> entries_;  // read on first use
    std::map<std::string, std::vector<std::string>> memoryArrays_;
    std::map<std::string, std::string> memoryStrings_;
    std::function<void(const std::string&)> tellFailure_;
    bool failed_ = false;
    void failed(const std::string& why);
};

}  // namespace kestrune
