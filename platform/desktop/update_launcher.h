#pragma once
// The "Update from GitHub" entry: finding the checkout's update script, and the command that opens it
// in a terminal window. The script is always passed as one argument, never through a shell.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct UpdateLauncher {
    static constexpr const char* scriptName = "update.sh";

    // `<sourceDir>/update.sh` when it is an executable file for this user; none without a source folder
    // (or with a relative one), or when the script is missing or not executable.
    static std::optional<std::string> updateScript(const std::optional<std::string>& sourceDir);

    // The checkout the running program belongs to: `sourceDir` when `program` (the running executable)
    // lies inside `buildDir`, the folder it was built in; none for an installed copy, even while the
    // checkout it was built from is still on this machine, since updating that would not change it.
    static std::optional<std::string> checkoutOf(const std::string& program, const std::string& buildDir,
                                                 const std::string& sourceDir);

    // The terminal command that runs `script`: program first, then its arguments. The user's own
    // terminal ($TERMINAL) when it is installed, else x-terminal-emulator, else the first installed of
    // the terminals we know. None when no terminal is installed. `installed` answers whether a
    // program name is found on the PATH (or is an executable absolute path).
    static std::optional<std::vector<std::string>> terminalCommand(
        const std::string& script, const std::optional<std::string>& userTerminal,
        const std::function<bool(const std::string&)>& installed);

    // The known terminals in the order they are tried after x-terminal-emulator.
    static const std::vector<std::string>& knownTerminals();

    // Whether `program` is an executable on `path` (a PATH value), or an executable absolute path.
    static bool onPath(const std::string& program, const std::string& path);
};

}  // namespace kestrune
