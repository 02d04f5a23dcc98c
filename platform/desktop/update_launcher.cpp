/*
 * Finds the update script of a source checkout and builds the command line that runs it in a
 * terminal window. checkoutOf() decides whether the running program comes from a build folder and
 * so which checkout applies, updateScript() turns that folder into a runnable script, and
 * terminalCommand() wraps the script in the arguments the chosen terminal expects. Nothing is
 * started here: results are argument lists, and an empty optional means there is nothing to run.
 */
#include "platform/desktop/update_launcher.h"

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace kestrune {

namespace {

// The regular-file test is needed because access() with X_OK also succeeds on directories that can
// be searched. stat() follows symbolic links, so a link to a program counts.
bool executableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// How a terminal is told to run a program with arguments, each one argument of its own.
enum class Convention {
    dashE,           // -e program args...   (x-terminal-emulator's rule, xterm, konsole, alacritty)
    doubleDash,      // -- program args...   (gnome-terminal)
    dashX,           // -x program args...   (xfce4-terminal, mate-terminal, terminator)
    positional,      // program args...      (kitty, foot)
    startDoubleDash  // start -- program    (wezterm)
};

// Looks at the file name alone, so "/usr/bin/kitty" and "kitty" are treated alike. An unknown
// terminal gets -e.
Convention conventionOf(const std::string& program) {
    const std::string name = std::filesystem::path(program).filename().string();
    if (name == "gnome-terminal") return Convention::doubleDash;
    if (name == "xfce4-terminal" || name == "mate-terminal" || name == "terminator") return Convention::dashX;
    if (name == "kitty" || name == "foot") return Convention::positional;
    if (name == "wezterm") return Convention::startDoubleDash;
    return Convention::dashE;
}

// The script is one element of the list, so spaces in its path need no quoting. For wezterm the
// result is {"wezterm", "start", "--", script}.
std::vector<std::string> command(const std::string& terminal, const std::string& script) {
    switch (conventionOf(terminal)) {
        case Convention::doubleDash:
            return {terminal, "--", script};
        case Convention::dashX:
            return {terminal, "-x", script};
        case Convention::positional:
            return {terminal, script};
        case Convention::startDoubleDash:
            return {terminal, "start", "--", script};
        case Convention::dashE:
            break;
    }
    return {terminal, "-e", script};
}

}  // namespace

std::optional<std::string> UpdateLauncher::updateScript(const std::optional<std::string>& sourceDir) {
    // A relative folder would depend on the current directory. The empty test must come before
    // front().
    if (!sourceDir || sourceDir->empty() || sourceDir->front() != '/') return std::nullopt;
    const std::string script = (std::filesystem::path(*sourceDir) / scriptName).string();
    if (!executableFile(script)) return std::nullopt;
    return script;
}

std::optional<std::string> UpdateLauncher::checkoutOf(const std::string& program, const std::string& buildDir,
                                                      const std::string& sourceDir) {
    namespace fs = std::filesystem;
    if (program.empty() || program.front() != '/') return std::nullopt;
    if (buildDir.empty() || buildDir.front() != '/') return std::nullopt;
    // Both resolved, so a build folder reached through a symbolic link still counts.
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist, and the error_code form
    // reports failure without throwing.
    const fs::path build = fs::weakly_canonical(buildDir, ec);
    if (ec) return std::nullopt;
    const fs::path running = fs::weakly_canonical(program, ec);
    if (ec) return std::nullopt;
    const fs::path inside = running.lexically_relative(build);
    // For the build folder /src/k/build, /src/k/build/bin/app gives "bin/app" and passes,
    // /src/k/build-old/app gives "../build-old/app" and fails, and the folder itself gives "." and
    // fails. Comparing whole components is what keeps build-old out.
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
    return sourceDir;
}

const std::vector<std::string>& UpdateLauncher::knownTerminals() {
    // The order is the preference: terminalCommand() takes the first one installed.
    static const std::vector<std::string> list = {
        "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "terminator",
        "alacritty",      "kitty",   "foot",           "wezterm",       "xterm",
    };
    return list;
}

std::optional<std::vector<std::string>> UpdateLauncher::terminalCommand(
    const std::string& script, const std::optional<std::string>& userTerminal,
    const std::function<bool(const std::string&)>& installed) {
    // $TERMINAL names a program; anything with spaces would need a shell to split it, so it is not used.
    if (userTerminal && !userTerminal->empty() && userTerminal->find_first_of(" \t") == std::string::npos &&
        installed(*userTerminal)) {
        return command(*userTerminal, script);
    }
    // The system's default terminal goes before the fixed list and takes -e.
    if (installed("x-terminal-emulator")) return command("x-terminal-emulator", script);
    for (const auto& terminal : knownTerminals()) {
        if (installed(terminal)) return command(terminal, script);
    }
    return std::nullopt;
}

bool UpdateLauncher::onPath(const std::string& program, const std::string& path) {
    if (program.empty()) return false;
    // A name with a slash is a path and is not searched for; a relative one is refused.
    if (program.find('/') != std::string::npos) return program.front() == '/' && executableFile(program);
    std::size_t start = 0;
    // Walks the colon-separated folders: "/usr/bin:/bin" gives 0 to 8, then 9 to 13, and start =
    // 14 ends the loop. With no colon left, find() returns npos and min() turns it into the end of
    // the string. Empty and relative entries are skipped, so the current directory is not searched
    // through them.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/' && executableFile(dir + "/" + program)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace kestrune
