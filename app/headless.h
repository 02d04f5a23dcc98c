#pragma once
// `kestrune --headless`: the back end without a display, a tray or notifications, as a service on a
// machine nobody sits at. It samples as the tray does, keeps the history file, writes the metrics file
// if asked and serves the metrics over HTTP with --listen, until SIGTERM, SIGINT or SIGHUP, on which it
// writes the history's last minute and ends with status 0. No toolkit GUI is started: the event loop is
// the core application's, so no display and no platform plugin are needed.
#include <functional>
#include <optional>
#include <string>

#include "app/command_line.h"

namespace kestrune {

// Runs until a termination signal and returns the exit status (1 when the port cannot be listened on).
int runHeadless(int argc, char** argv, const CommandLine& command,
                const std::function<std::optional<std::string>(const char*)>& environment);

}  // namespace kestrune
