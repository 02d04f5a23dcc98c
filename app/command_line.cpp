/*
 * Reads argv from left to right into a CommandLine, then checks the combinations that can only be
 * judged once every option is known. Parsing prints nothing: help, the version and errors come
 * back as an exit action carrying the text and status, which the caller prints before it ends. The
 * display check takes its variable lookup as a function, so the process's own environment lookup
 * or another source can be passed in.
 */
#include "app/command_line.h"

#include <cstdlib>

#include "platform/export/metrics_server.h"

namespace kestrune {

namespace {

const char* const usage =
    "Usage: kestrune [--simulate[=hot]] [--metrics-file PATH]\n"
    "       kestrune --json [--simulate[=hot]]\n"
    "       kestrune --export-csv [--since 24h|7d|30d]\n"
    "       kestrune --headless [--simulate[=hot]] [--listen [ADDRESS:]PORT] [--metrics-file PATH]\n"
    "\n"
    "Shows the machine's temperatures, fans and power, and the quality of the internet connection,\n"
    "in the tray, a drop-down panel and a dashboard window.\n"
    "\n"
    "Options:\n"
    "  --simulate            run on a simulated Apple-silicon laptop instead of this machine's sensors\n"
    "  --simulate=hot        the simulated laptop running hot under a steady load, throttling, with a\n"
    "                        failed fan: every temperature alert within seconds\n"
    "  --json                print one sample of the machine as JSON and exit (1 without sensors)\n"
    "  --export-csv          print the stored summaries as CSV and exit\n"
    "  --since SPAN          how far back --export-csv reaches: 24h (the default), 7d or 30d\n"
    "  --metrics-file PATH   keep PATH up to date with the current readings in the Prometheus text\n"
    "                        format, for node_exporter's textfile collector\n"
    "  --headless            run without a display, tray or notifications, as a service: sample, keep\n"
    "                        the history and give out the metrics until SIGTERM\n"
    "  --listen [ADDR:]PORT  with --headless: serve the metrics at http://ADDR:PORT/metrics for\n"
    "                        Prometheus to scrape; ADDR is 127.0.0.1 unless named ([::1] for IPv6)\n"
    "  -h, --help            show this help and exit\n"
    "  --version             show the version and exit\n";

// Starts from a fresh CommandLine, so options read before the exit was decided are dropped.
CommandLine exitWith(int status, std::string output) {
    CommandLine done;
    done.action = CommandLine::Action::exit;
    done.status = status;
    done.output = std::move(output);
    return done;
}

}  // namespace

CommandLine CommandLine::parse(int argc, char** argv, bool strict) {
    CommandLine result;
    auto error = [](const std::string& text) {
        return exitWith(usageStatus, "kestrune: " + text + "\nTry 'kestrune --help' for the options.\n");
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            return exitWith(0, usage);
        }
        if (arg == "--version") {
            return exitWith(0, std::string("kestrune ") + KESTRUNE_VERSION + "\n");
        }
        // "--option value" and "--option=value" both work; the value is taken as it is, never parsed
        // further than the option needs.
        auto value = [&](const char* name) -> std::optional<std::string> {
            // With "--since=7d" the prefix is 8 characters long and "7d" is left; "--since=" gives
            // an empty string, not none. In the two-word form ++i moves the loop's own index, so
            // the value is not read again as an option. None means the name was the last argument.
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            if (arg == name && i + 1 < argc) return std::string(argv[++i]);
            return std::nullopt;
        };
        // Both flags are set each time, so the last form given wins: --simulate after
        // --simulate=hot turns the hot scenario off.
        if (arg == "--simulate" || arg == "--simulate=hot") {
            result.simulate = true;
            result.simulateHot = arg == "--simulate=hot";
        } else if (arg == "--headless") {
            result.action = Action::headless;
        } else if (arg == "--listen" || arg.rfind("--listen=", 0) == 0) {
            auto v = value("--listen");
            // The parsed endpoint is only tested and the text is kept. runHeadless parses it again
            // and dereferences the result unchecked, so it relies on this test.
            if (!v || !MetricsServer::parseEndpoint(*v))
                return error("--listen needs a numeric address and port: 127.0.0.1:9731, [::1]:9731 or 9731");
            result.listen = *v;
        } else if (arg == "--json") {
            result.action = Action::json;
        } else if (arg == "--export-csv") {
            result.action = Action::exportCsv;
        } else if (arg == "--since" || arg.rfind("--since=", 0) == 0) {
            auto v = value("--since");
            // Only a missing span is caught here; the text goes on to historyCsv as typed.
            if (!v) return error("--since needs a span: 24h, 7d or 30d");
            result.since = *v;
        } else if (arg == "--metrics-file" || arg.rfind("--metrics-file=", 0) == 0) {
            auto v = value("--metrics-file");
            // An empty path must stop here, because BackEnd only asks whether metricsFile is set.
            if (!v || v->empty()) return error("--metrics-file needs a path");
            result.metricsFile = *v;
        } else if (strict) {
            return error("unknown argument '" + arg + "'");
        }
    }
    // Checked after the loop because options may come in any order. Each action option overwrites
    // the one before, so the last action is the one tested.
    if (result.action == Action::json && result.metricsFile)
        return error("--json and --metrics-file do not go together");
    if (result.listen && result.action != Action::headless) return error("--listen goes with --headless");
    return result;
}

std::optional<std::string> CommandLine::environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // Copied, since a later change to the environment may invalidate getenv's pointer. A variable
    // set to nothing gives an empty string, not none.
    return std::string(value);
}

std::optional<std::string> CommandLine::missingDisplay(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    auto set = [&](const char* name) {
        auto value = environment(name);
        // A variable that is set but empty counts as unset.
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string(
        "kestrune: no display to show on (DISPLAY and WAYLAND_DISPLAY are unset); start it in a desktop "
        "session");
}

}  // namespace kestrune
