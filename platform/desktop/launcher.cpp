/*
 * Turns a script into a terminal command through UpdateLauncher and starts it with the function
 * the caller supplied.
 */
#include "platform/desktop/launcher.h"

#include "platform/desktop/update_launcher.h"

namespace kestrune {

TerminalLauncher::TerminalLauncher(std::optional<std::string> userTerminal,
                                   std::function<bool(const std::string&)> installed,
                                   std::function<bool(const std::vector<std::string>&)> launch)
    : userTerminal_(std::move(userTerminal)), installed_(std::move(installed)), launch_(std::move(launch)) {}

bool TerminalLauncher::openInTerminal(const std::string& script) {
    // Calling an empty std::function throws, so a launcher built without either one answers false
    // instead.
    if (!installed_ || !launch_) return false;
    const auto command = UpdateLauncher::terminalCommand(script, userTerminal_, installed_);
    return command && launch_(*command);
}

}  // namespace kestrune
