/*
 * Login start is on or off by what one small desktop entry on disk says, and each query reads that
 * file again, so edits made by other programs count. Enabling builds the whole text first, through
 * desktopEntry and execValue, so a path that cannot be written fails before the disk is touched.
 */
#include "platform/desktop/xdg_autostart.h"

#include <unistd.h>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrune {

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    // The last match exists here, since a kept character was found above.
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

XdgAutostart::XdgAutostart(fs::path autostartDirectory, std::string program)
    : directory_(std::move(autostartDirectory)), program_(std::move(program)) {}

std::optional<fs::path> XdgAutostart::autostartDirectory(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    // An empty value is not an absolute path, so it falls through to HOME just as an unset one
    // does.
    if (auto config = environment("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
        return fs::path(*config) / "autostart";
    }
    if (auto home = environment("HOME"); home && fs::path(*home).is_absolute()) {
        return fs::path(*home) / ".config" / "autostart";
    }
    return std::nullopt;
}

bool XdgAutostart::isEnabled() const {
    if (directory_.empty()) return false;  // no config folder known: nothing can be registered
    std::error_code ec;
    if (!fs::is_regular_file(file(), ec)) return false;
    std::ifstream in(file());
    if (!in) return false;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Keys count only under the main group; a Hidden=true in an action group further down
        // changes nothing.
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        // Split at the first '=', so a value may hold more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

std::string XdgAutostart::execValue(const std::string& program) {
    // Two layers: the Exec rules quote the argument and escape " ` $ \ inside the quotes, and % is
    // doubled; then the file's string rules escape every backslash once more.
    std::string quoted = "\"";
    // Traced for a$b: this pass gives "a\$b" and the next "a\\$b". A single backslash in the path
    // ends up as four, and % as %%.
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::optional<std::string> XdgAutostart::desktopEntry(const std::string& program) {
    if (!fs::path(program).is_absolute()) return std::nullopt;
    // Unsigned, so the bytes of UTF-8 names, 0x80 and up, do not compare as negative and get
    // refused. A newline let through would end the Exec line and start another key.
    for (unsigned char c : program) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    std::ostringstream out;
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Kestrune\n"
        << "Comment=Temperatures, fans and connection quality in the tray\n"
        << "Exec=" << execValue(program) << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    return out.str();
}

bool XdgAutostart::setEnabled(bool enabled) {
    std::error_code ec;
    if (directory_.empty()) return !enabled;
    if (!enabled) {
        // Removing a file that is not there sets no error, so switching off twice succeeds.
        fs::remove(file(), ec);
        return !ec;
    }
    const auto entry = desktopEntry(program_);
    if (!entry || directory_.empty()) return false;
    fs::create_directories(directory_, ec);
    if (ec) return false;
    // Written beside the entry and renamed over it, so a failed write never leaves half a file.
    const fs::path temporary = directory_ / (std::string(fileName) + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << *entry;
        // Flushed before the check, since a full disk may only show once the buffer is written
        // out.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            return false;
        }
    }
    // Both names are in one folder, hence one file system, where a rename replaces the old entry
    // in a single step.
    fs::rename(temporary, file(), ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace kestrune
