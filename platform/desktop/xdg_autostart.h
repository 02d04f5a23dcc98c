#pragma once
// Opening Kestrune at login, as an XDG autostart entry: `<config home>/autostart/kestrune.desktop`
// whose Exec is the program's absolute path. Plain files, no toolkit.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop/login_item.h"

namespace kestrune {

class XdgAutostart : public LoginItem {
public:
    static constexpr const char* fileName = "kestrune.desktop";

    // `program` is the absolute path the entry starts. An empty folder (none known) can hold nothing:
    // the item is off and cannot be switched on.
    XdgAutostart(std::filesystem::path autostartDirectory, std::string program);

    // `$XDG_CONFIG_HOME/autostart`, or `$HOME/.config/autostart`; a relative XDG_CONFIG_HOME is ignored,
    // as the base-directory rules say. None when neither gives an absolute folder.
    static std::optional<std::filesystem::path> autostartDirectory(
        const std::function<std::optional<std::string>(const char*)>& environment);

    // The entry exists and neither hides itself (Hidden=true) nor is switched off
    // (X-GNOME-Autostart-enabled=false).
    bool isEnabled() const override;
    // Writes or removes the entry. False when that failed; the file is then as it was.
    bool setEnabled(bool enabled) override;

    std::filesystem::path file() const { return directory_ / fileName; }

    // The entry's text for `program`; none when the path cannot be written in an Exec line (a
    // relative path, or control characters).
    static std::optional<std::string> desktopEntry(const std::string& program);
    // The Exec value: the path quoted, with the Exec and string-value escapes.
    static std::string execValue(const std::string& program);

private:
    std::filesystem::path directory_;
    std::string program_;
};

}  // namespace kestrune
