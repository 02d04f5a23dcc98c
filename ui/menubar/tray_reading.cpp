/*
 * Turns the stored choice of reading into the temperature to show plus a translated line saying
 * what it is. The choice selects a summary value from the snapshot, a scan for the hottest sensor,
 * or a lookup by key. When there is no usable value, the line usually gives the reason instead.
 * Nothing is kept between calls, so the result depends on the arguments and the current wording
 * and translation.
 */
#include "ui/menubar/tray_reading.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "core/model/fmt.h"
#include "platform/ui/translations.h"

namespace kestrune {

// Returns the untranslated source text, which the caller must translate in the
// "kestrune::TrayReadings" context.
const char* TrayReadings::title(TrayReading reading) {
    switch (reading) {
        case TrayReading::cpuHotspot:
            return QT_TRANSLATE_NOOP("kestrune::TrayReadings", "CPU hotspot");
        case TrayReading::gpuAverage:
            return QT_TRANSLATE_NOOP("kestrune::TrayReadings", "GPU average");
        case TrayReading::hottest:
            return QT_TRANSLATE_NOOP("kestrune::TrayReadings", "Hottest sensor");
        case TrayReading::sensor:
            return QT_TRANSLATE_NOOP("kestrune::TrayReadings", "One sensor");
        case TrayReading::cpuAverage:
            break;
    }
    return QT_TRANSLATE_NOOP("kestrune::TrayReadings", "CPU average");
}

namespace {

// Whole degrees as the label rounds them, so the tooltip never disagrees with the label: "61 °C".
std::string wholeText(double celsius, TemperatureUnit unit) {
    // Converting before rounding matters: 60.6 °C is 141.08 °F and gives 141, while rounding first
    // to 61 °C would give 142.
    const auto whole = roundedWhole(inUnit(celsius, unit));
    return whole ? std::to_string(*whole) + " " + TemperatureUnits::symbol(unit) : std::string("--");
}

// "Core 0, 61 °C", "Core 0: asleep" or "Core 0: no reading".
TrayTemperature named(const std::string& name, std::optional<double> value, bool asleep,
                      TemperatureUnit unit) {
    // A finite value wins over `asleep`, so a caller that wants the sleeping text must pass no
    // value. NaN and infinity count as no reading.
    if (value && std::isfinite(*value))
        return {value,
                filled(translated("kestrune::TrayReadings", "%1, %2"), {name, wholeText(*value, unit)})};
    if (asleep)
        return {std::nullopt, filled(translated("kestrune::TrayReadings", "%1: %2"),
                                     {name, coreText(asleepText).toStdString()})};
    return {std::nullopt, filled(translated("kestrune::TrayReadings", "%1: no reading"), {name})};
}

// `name` must match a literal marked in `title` exactly, because that marking is what puts it up
// for translation.
TrayTemperature summary(const char* name, std::optional<double> value, bool asleep, TemperatureUnit unit) {
    return named(translated("kestrune::TrayReadings", name), value, asleep, unit);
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
                // A NaN taken first would stay the hottest, since every comparison with it is
                // false.
                if (!sensor.live() || !std::isfinite(sensor.value)) continue;
                // The strict comparison keeps the earlier sensor on a tie: of 58, 70 and 70, the
                // second wins.
                if (!hottest || sensor.value > hottest->value) hottest = &sensor;
            }
            if (!hottest)
                return {std::nullopt, translated("kestrune::TrayReadings", "Hottest: no sensor shown")};
            return {hottest->value,
                    filled(translated("kestrune::TrayReadings", "Hottest: %1, %2"),
                           {hottest->label(windowWording()), wholeText(hottest->value, unit)})};
        }
        case TrayReading::sensor:
            break;
    }
    if (chosen.empty())
        return {std::nullopt, translated("kestrune::TrayReadings", "No sensor chosen for the menu bar")};
    auto it =
        std::find_if(sensors.begin(), sensors.end(), [&chosen](const Sensor& s) { return s.key == chosen; });
    if (it == sensors.end())
        return {
            std::nullopt,
            filled(translated("kestrune::TrayReadings", "Sensor %1 is not found on this machine"), {chosen})};
    const std::string label = it->label(windowWording());
    // Tested before sleep, so a sensor both hidden and asleep is reported as hidden.
    if (it->hidden)
        return {std::nullopt, filled(translated("kestrune::TrayReadings", "%1 is hidden"), {label})};
    // The value is dropped for a sleeping sensor, otherwise `named` would show its number as a
    // live reading.
    return named(label, it->asleep ? std::nullopt : std::optional<double>(it->value), it->asleep, unit);
}

}  // namespace kestrune
