#pragma once
// One moment of the machine as the data-out surfaces give it (`--json`, the metrics file): every
// sensor with its name, key, group and value, the fans, the power, the summaries and the thermal state,
// and the latest connection reading when there is one.
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_reading.h"
#include "core/model/snapshot.h"
#include "core/smc/fan.h"

namespace kestrune {

class SensorStore;

struct MachineReport {
    struct SensorLine {
        std::string key, name, group;
        double celsius = 0;
    };

    Date date;
    std::string machine;
    std::string chip;
    int thermalState = 0;  // 0 nominal ... 3 critical
    std::vector<SensorLine> sensors;
    std::vector<Fan> fans;
    std::optional<double> systemPower;
    std::optional<double> cpu, cpuHotspot, gpu, ssd, battery;
    std::optional<std::string> error;
    std::optional<ConnectionReading> connection;

    // The store's latest applied sample; main thread.
    static MachineReport from(const SensorStore& store, std::string machine);

    // One JSON object, two-space indented, ending in a newline. Absent values are null.
    std::string json() const;
    // The Prometheus text exposition format, every metric a gauge.
    std::string metrics() const;
};

// "nominal", "fair", "serious", "critical"; an out-of-range state reads as nominal.
std::string thermalStateName(int state);

// "2026-12-15T10:04:05Z": the date in UTC, to the second.
std::string isoTime(Date date);

}  // namespace kestrune
