#pragma once
// Opening the update script where the user can watch it and answer its question: a terminal window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Launcher {
public:
    virtual ~Launcher() = default;
    // False when no window could be opened for it.
    virtual bool openInTerminal(const std::string& script) = 0;
};

// The user's terminal as UpdateLauncher::terminalCommand chooses it, started by `launch` (the program
// and its arguments, detached, never through a shell).
class TerminalLauncher : public Launcher {
public:
    TerminalLauncher(std::optional<std::string> userTerminal,
                     std::function<bool(const std::string&)> installed,
                     std::function<bool(const std::vector<std::string>&)> launch);
    bool openInTerminal(const std::string& script) override;

private:
    std::optional<std::string> userTerminal_;
    std::function<bool(const std::string&)> installed_;
    std::function<bool(const std::vector<std::string>&)> launch_;
};

}  // namespace kestrune
