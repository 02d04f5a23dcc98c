#pragma once
// The command line as users expect it: --simulate (or --simulate=hot), the data-out options (--json,
// --export-csv with --since, --metrics-file), --headless with --listen, --help, --version; anything
// else is an error with a hint. Also the check that a display exists before the toolkit tries (and
// aborts) to open one.
#include <functional>
#include <optional>
#include <string>

namespace kestrune {

struct CommandLine {
    // `json` and `exportCsv` answer on standard output and end, without a display; `headless` runs
    // without one until SIGTERM.
    enum class Action { run, exit, json, exportCsv, headless };
    static constexpr int usageStatus = 2;
    static constexpr int noDisplayStatus = 1;

    Action action = Action::run;
    int status = 0;
    std::string output;  // printed on exit: to standard output when status is 0, else to standard error
    bool simulate = false;
    bool simulateHot = false;   // --simulate=hot: the simulated machine running hot, for the alerts
    std::string since = "24h";  // for --export-csv
    std::optional<std::string> metricsFile;  // --metrics-file PATH
    std::optional<std::string> listen;       // --listen ADDRESS:PORT, with --headless

    // `strict`: options the toolkit did not take are errors. The first pass, before the toolkit starts,
    // answers --help, --version, --json, --export-csv and --headless, so they work without a display,
    // and reports a data-out option without its value.
    static CommandLine parse(int argc, char** argv, bool strict);

    // The process's environment variable `name`, if set.
    static std::optional<std::string> environment(const char* name);

    // One line saying why there is no display, or none when one is configured.
    static std::optional<std::string> missingDisplay(
        const std::function<std::optional<std::string>(const char*)>& environment);
};

}  // namespace kestrune
