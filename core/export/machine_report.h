#pragma once
// One moment of the machine as the data-out surfaces give it (`--json`, the metrics file): every
// sensor with its key, its name and group as the sensor list shows them, its value and whether it is
// hidden or asleep, the fans, the power, the summaries (of the live sensors only, as in the window) and
// the thermal state, and the latest connection reading when there is one.
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_reading.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/smc/fan.h"

namespace kestrune {

class SensorStore;

// With the latest sample's summaries.
struct MachineReport : Summaries {
    struct SensorLine {
        Sensor sensor;  // key, value in Celsius, hidden, asleep
        std::string name, group;
    };

    Date date;
    std::string machine;
    std::string chassis = "unknown";  // Chassis::rawValue of the machine's kind
    std::string chip;
    int thermalState = 0;  // 0 nominal ... 3 critical
    std::vector<SensorLine> sensors;
    std::vector<Fan> fans;
    std::optional<double> systemPower;
    std::optional<std::string> error;
    std::optional<ConnectionReading> connection;

    // The store's latest applied sample; main thread.
    static MachineReport from(const SensorStore& store, std::string machine);

    // One JSON object, two-space indented, ending in a newline. Absent values are null. Every sensor is
    // listed, with "hidden" and "asleep"; a sleeping one has no "celsius".
    std::string json() const;
    // The Prometheus text exposition format, every metric a gauge. Only live sensors have a series: an
    // alert must not fire on an input the window hides, nor read a sleeping device as a value.
    std::string metrics() const;
};

// "nominal", "fair", "serious", "critical"; an out-of-range state reads as nominal.
std::string thermalStateName(int state);

// "2026-12-15T10:04:05Z": the date in UTC, to the second.
std::string isoTime(Date date);

}  // namespace kestrune
