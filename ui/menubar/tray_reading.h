#pragma once
// Which temperature the tray label shows: the CPU average (the default), the CPU hotspot, the GPU
// average, the hottest shown sensor, or one sensor the user chose by key. Stored by raw value under
// "trayReading", the chosen sensor's key under "traySensor", so the sensor is remembered while another
// reading is shown.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/model/temperature_unit.h"

namespace kestrune {

enum class TrayReading { cpuAverage, cpuHotspot, gpuAverage, hottest, sensor };

namespace TrayReadings {
inline constexpr const char* key = "trayReading";
inline constexpr const char* sensorKey = "traySensor";
inline constexpr TrayReading defaultReading = TrayReading::cpuAverage;
// The order of the settings window's picker.
inline constexpr std::array<TrayReading, 5> allCases = {TrayReading::cpuAverage, TrayReading::cpuHotspot,
                                                        TrayReading::gpuAverage, TrayReading::hottest,
                                                        TrayReading::sensor};

constexpr const char* rawValue(TrayReading reading) {
    switch (reading) {
        case TrayReading::cpuHotspot:
            return "cpuHotspot";
        case TrayReading::gpuAverage:
            return "gpu";
        case TrayReading::hottest:
            return "hottest";
        case TrayReading::sensor:
            return "sensor";
        case TrayReading::cpuAverage:
            break;
    }
    return "cpu";
}

// Missing or unknown (matching is exact) reads as the default.
constexpr TrayReading fromStored(const std::optional<std::string>& stored) {
    if (stored) {
        for (TrayReading reading : allCases)
            if (std::string_view(*stored) == rawValue(reading)) return reading;
    }
    return defaultReading;
}

// The picker's titles: "CPU average", "CPU hotspot", "GPU average", "Hottest sensor", "One sensor".
const char* title(TrayReading reading);
}  // namespace TrayReadings

// The value the label shows and the line the tooltip adds to say what it is.
struct TrayTemperature {
    std::optional<double> celsius;
    // "Hottest: Composite · nvme, 61 °C", "GPU average: asleep"; empty for the CPU average, whose
    // tooltip has always been the label alone.
    std::string description;

    // `sensors` is the store's whole list (hidden and sleeping ones included, as flagged); `chosen` the
    // stored key of the one sensor, used only by TrayReading::sensor.
    static TrayTemperature pick(TrayReading reading, const std::string& chosen, const Snapshot& current,
                                const std::vector<Sensor>& sensors, TemperatureUnit unit);

    friend bool operator==(const TrayTemperature&, const TrayTemperature&) = default;
};

}  // namespace kestrune
