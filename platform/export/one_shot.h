#pragma once
// The command-line answers that need no display: one sample of the machine as JSON, and the stored
// summaries as CSV. Each returns what to print and the exit status.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/export/machine_report.h"
#include "core/ports/clock.h"
#include "core/ports/sensor_sources.h"
#include "core/ports/system_info.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

struct OneShotOutput {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Takes one sample of `sources` through the same store the application uses, on plain threads. Of
// the user's `settings` (which may be absent) only the hidden and shown sensors are read, so that it
// hides sensors as the window does; settings are never written. None when no sample came within
// `timeout`.
std::optional<MachineReport> sampleMachine(SensorSources& sources, SystemInfo& systemInfo, Clock& clock,
                                           std::chrono::milliseconds timeout,
                                           UserDefaults* settings = nullptr);

// Takes one sample through the same store the application uses, on plain threads, and reports it.
// Status 1 (with an "error" field) when the machine gave no sensor. `timeout` bounds the wait.
OneShotOutput machineJson(SensorSources& sources, SystemInfo& systemInfo, Clock& clock,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10),
                          UserDefaults* settings = nullptr);

// The stored summaries of the last `since` ("24h", "7d", "30d") from the history file at `path`.
// Status 2 for a `since` it does not understand, 1 when there is no history file.
OneShotOutput historyCsv(const std::filesystem::path& path, const std::string& since, Clock& clock);

}  // namespace kestrune
