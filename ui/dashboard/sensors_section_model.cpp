#include "ui/dashboard/sensors_section_model.h"

#include <algorithm>
#include <optional>

#include "core/sampling/sensor_store.h"

namespace kestrune {

SensorsSectionModel SensorsSectionModel::make(const std::vector<Sensor>& sensors,
                                              const std::vector<std::string>& pinned, bool showHidden,
                                              TemperatureUnit unit) {
    SensorsSectionModel model;
    std::size_t live = 0;
    for (const Sensor& sensor : sensors) {
        model.hiddenCount += sensor.hidden ? 1 : 0;
        live += sensor.live() ? 1 : 0;
    }
    model.countLine = sensors.empty()
                          ? "Reading sensors"
                          : std::to_string(live) + " live sensors. Tick to plot on the chart (up to " +
                                std::to_string(SensorStore::pinLimit) + ").";
    if (model.hiddenCount > 0) {
        const std::string count = std::to_string(model.hiddenCount);
        const char* noun = model.hiddenCount == 1 ? " hidden sensor" : " hidden sensors";
        model.hiddenToggle = showHidden ? "Hide " + count + noun : "Show " + count + noun;
    }
    for (SensorGroup group : SensorGroup::allCases()) {
        Group card{group, std::string(group.rawValue()), {}, {}};
        std::optional<double> hottest;
        std::size_t counted = 0;
        for (const Sensor& sensor : sensors) {
            if (SensorGroup::of(sensor.key) != group || (sensor.hidden && !showHidden)) continue;
            if (sensor.live()) {
                hottest = hottest ? std::max(*hottest, sensor.value) : sensor.value;
                ++counted;
            }
            bool isPinned = std::find(pinned.begin(), pinned.end(), sensor.key) != pinned.end();
            std::string label = sensor.label();
            // A sleeping sensor has no value to show, and saying so is not a failure to read.
            std::optional<double> value = sensor.asleep ? std::nullopt : std::optional(sensor.value);
            card.rows.push_back({sensor.key, label,
                                 sensor.asleep ? asleepText : temperatureNumber(value, unit),
                                 Palette::heat(value, heatBand(group)), isPinned, sensor.hidden,
                                 label + ", key " + sensor.key + (sensor.hidden ? ", hidden" : "") +
                                     (sensor.asleep ? ", asleep" : "")});
        }
        if (card.rows.empty()) continue;
        if (hottest)
            card.summary = std::to_string(counted) + ", max " + temperatureText(hottest, unit);
        else
            card.summary = groupAsleep(sensors, group) ? asleepText : std::to_string(counted) + " shown";
        model.groups.push_back(std::move(card));
    }
    return model;
}

}  // namespace kestrune
