#pragma once
// The command line as users expect it: --simulate (or --simulate=hot), the data-out options (--json,
// --export-csv with
// --since, --metrics-file), --help, --version; anything else is an error with a hint. Also the check that a
// display exists before the toolkit tries (and aborts) to open one.
#include <functional>
#include <optional>
#include <string>

namespace kestrune {

struct CommandLine {
    // `json` and `exportCsv` answer on standard output and end, without a display.
    enum class Action { run, exit, json, exportCsv };
    static constexpr int usageStatus = 2;
    static constexpr int noDisplayStatus = 1;

    Action action = Action::run;
    int status = 0;
    std::string output;  // printed on exit: to standard output when status is 0, else to standard error
    bool simulate = false;
    bool simulateHot = false;   // --simulate=hot: the simulated machine running hot, for the alerts
    std::string since = "24h";  // for --export-csv
    std::optional<std::string> metricsFile;  // --metrics-file PATH

    // `strict`: options the toolkit did not take are errors. The first pass, before the toolkit starts,
    // answers --help, --version, --json and --export-csv, so they work without a display, and reports
    // a data-out option without its value.
    static CommandLine parse(int argc, char** argv, bool strict);

    // One line saying why there is no display, or none when one is configured.
    static std::optional<std::string> missingDisplay(
        const std::function<std::optional<std::string>(const char*)>& environment);
};

}  // namespace kestrune
