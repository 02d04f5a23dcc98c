#include "app/command_line.h"

namespace kestrune {

namespace {

const char* const usage =
    "Usage: kestrune [--simulate]\n"
    "\n"
    "Shows the machine's temperatures, fans and power, and the quality of the internet connection,\n"
    "in the tray, a drop-down panel and a dashboard window.\n"
    "\n"
    "Options:\n"
    "  --simulate   run on a simulated Apple-silicon laptop instead of this machine's sensors\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n";

}  // namespace

CommandLine CommandLine::parse(int argc, char** argv, bool strict) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            return {Action::exit, 0, usage, false};
        }
        if (arg == "--version") {
            return {Action::exit, 0, std::string("kestrune ") + KESTRUNE_VERSION + "\n", false};
        }
        if (arg == "--simulate") {
            result.simulate = true;
        } else if (strict) {
            return {Action::exit, usageStatus,
                    "kestrune: unknown argument '" + arg + "'\nTry 'kestrune --help' for the options.\n", false};
        }
    }
    return result;
}

std::optional<std::string> CommandLine::missingDisplay(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    auto set = [&](const char* name) {
        auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string(
        "kestrune: no display to show on (DISPLAY and WAYLAND_DISPLAY are unset); start it in a desktop session");
}

}  // namespace kestrune
