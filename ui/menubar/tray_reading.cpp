#include "ui/menubar/tray_reading.h"

#include <algorithm>
#include <cmath>

#include "core/model/fmt.h"

namespace kestrune {

const char* TrayReadings::title(TrayReading reading) {
    switch (reading) {
        case TrayReading::cpuHotspot:
            return "CPU hotspot";
        case TrayReading::gpuAverage:
            return "GPU average";
        case TrayReading::hottest:
            return "Hottest sensor";
        case TrayReading::sensor:
            return "One sensor";
        case TrayReading::cpuAverage:
            break;
    }
    return "CPU average";
}

namespace {

// Whole degrees as the label rounds them, so the tooltip never disagrees with the label: "61 °C".
std::string wholeText(double celsius, TemperatureUnit unit) {
    const auto whole = roundedWhole(inUnit(celsius, unit));
    return whole ? std::to_string(*whole) + " " + TemperatureUnits::symbol(unit) : std::string("--");
}

TrayTemperature summary(const char* name, std::optional<double> value, bool asleep, TemperatureUnit unit) {
    if (value) return {value, std::string(name) + ", " + wholeText(*value, unit)};
    return {std::nullopt, std::string(name) + (asleep ? std::string(": ") + asleepText : ": no reading")};
}

}  // namespace

TrayTemperature TrayTemperature::pick(TrayReading reading, const std::string& chosen, const Snapshot& current,
                                      const std::vector<Sensor>& sensors, TemperatureUnit unit) {
    switch (reading) {
        case TrayReading::cpuAverage:
            return {current.cpu, {}};
        case TrayReading::cpuHotspot:
            return summary("CPU hotspot", current.cpuHotspot, groupAsleep(sensors, SensorGroup::cpu), unit);
        case TrayReading::gpuAverage:
            return summary("GPU average", current.gpu, groupAsleep(sensors, SensorGroup::gpu), unit);
        case TrayReading::hottest: {
            // Only what the window shows competes: a hidden or sleeping sensor's value means nothing here.
            const Sensor* hottest = nullptr;
            for (const Sensor& sensor : sensors) {
                if (!sensor.live() || !std::isfinite(sensor.value)) continue;
                if (!hottest || sensor.value > hottest->value) hottest = &sensor;
            }
            if (!hottest) return {std::nullopt, "Hottest: no sensor shown"};
            return {hottest->value, "Hottest: " + hottest->label() + ", " + wholeText(hottest->value, unit)};
        }
        case TrayReading::sensor:
            break;
    }
    if (chosen.empty()) return {std::nullopt, "No sensor chosen for the menu bar"};
    auto it =
        std::find_if(sensors.begin(), sensors.end(), [&chosen](const Sensor& s) { return s.key == chosen; });
    if (it == sensors.end()) return {std::nullopt, "Sensor " + chosen + " is not found on this machine"};
    if (it->hidden) return {std::nullopt, it->label() + " is hidden"};
    if (it->asleep) return {std::nullopt, it->label() + ": " + asleepText};
    if (!std::isfinite(it->value)) return {std::nullopt, it->label() + ": no reading"};
    return {it->value, it->label() + ", " + wholeText(it->value, unit)};
}

}  // namespace kestrune
