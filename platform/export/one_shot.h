#pragma once
// The command-line answers that need no display: one sample of the machine as JSON, and the stored
// summaries as CSV. Each returns what to print and the exit status.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/export/machine_report.h"
#include "core/ports/clock.h"
#include "core/ports/iokit.h"
#include "core/ports/sensor_sources.h"
#include "core/ports/system_info.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

struct OneShotOutput {
    int status = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// What a one-shot sample sees beside the controller, so that it names and hides sensors as the window
// does: of the machine's sources only their names for the keys they made up and what sleeps (so that
// no sleeping device is woken for one sample), and of the user's settings only the hidden and shown
// sensors. Settings are never written. Either may be absent.
struct OneShotPorts {
    SensorSources* sources = nullptr;
    UserDefaults* settings = nullptr;
};

// Takes one sample through the same store the application uses, on plain threads. None when no sample
// came within `timeout`.
std::optional<MachineReport> sampleMachine(IOKit& iokit, SystemInfo& systemInfo, Clock& clock,
                                           std::chrono::milliseconds timeout, OneShotPorts ports = {});

// Takes one sample through the same store the application uses, on plain threads, and reports it.
// Status 1 (with an "error" field) when the machine gave no sensor. `timeout` bounds the wait.
OneShotOutput machineJson(IOKit& iokit, SystemInfo& systemInfo, Clock& clock,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10),
                          OneShotPorts ports = {});

// The stored summaries of the last `since` ("24h", "7d", "30d") from the history file at `path`.
// Status 2 for a `since` it does not understand, 1 when there is no history file.
OneShotOutput historyCsv(const std::filesystem::path& path, const std::string& since, Clock& clock);

}  // namespace kestrune
