#pragma once
// `kestrune --json` and `kestrune --export-csv`: answered before the toolkit starts, so they need no
// display.
#include <functional>
#include <optional>
#include <string>

#include "app/command_line.h"

namespace kestrune {

// Prints the answer and returns the exit status.
int runDataOut(const CommandLine& command,
               const std::function<std::optional<std::string>(const char*)>& environment);

}  // namespace kestrune
