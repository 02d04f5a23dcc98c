#pragma once
// The command line as users expect it: --simulate, --help, --version; anything else is an error with a
// hint. Also the check that a display exists before the toolkit tries (and aborts) to open one.
#include <functional>
#include <optional>
#include <string>

namespace kestrune {

struct CommandLine {
    enum class Action { run, exit };
    static constexpr int usageStatus = 2;
    static constexpr int noDisplayStatus = 1;

    Action action = Action::run;
    int status = 0;
    std::string output;  // printed on exit: to standard output when status is 0, else to standard error
    bool simulate = false;

    // `strict`: options the toolkit did not take are errors. The first pass, before the toolkit starts,
    // answers --help and --version only, so they work without a display.
    static CommandLine parse(int argc, char** argv, bool strict);

    // One line saying why there is no display, or none when one is configured.
    static std::optional<std::string> missingDisplay(
        const std::function<std::optional<std::string>(const char*)>& environment);
};

}  // namespace kestrune
