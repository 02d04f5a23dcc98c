#include "ui/dashboard/sensors_section_model.h"

#include <algorithm>
#include <optional>

#include "core/sampling/sensor_store.h"

namespace kestrune {

SensorsSectionModel SensorsSectionModel::make(const std::vector<Sensor>& sensors,
                                              const std::vector<std::string>& pinned, bool showHidden,
                                              TemperatureUnit unit) {
    SensorsSectionModel model;
    for (const Sensor& sensor : sensors) model.hiddenCount += sensor.hidden ? 1 : 0;
    const std::size_t visible = sensors.size() - model.hiddenCount;
    model.countLine = sensors.empty()
                          ? "Reading sensors"
                          : std::to_string(visible) + " live sensors. Tick to plot on the chart (up to " +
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
            if (!sensor.hidden) {
                hottest = hottest ? std::max(*hottest, sensor.value) : sensor.value;
                ++counted;
            }
            bool isPinned = std::find(pinned.begin(), pinned.end(), sensor.key) != pinned.end();
            std::string label = sensor.label();
            card.rows.push_back({sensor.key, label, temperatureNumber(sensor.value, unit),
                                 Palette::heat(sensor.value, heatBand(group)), isPinned, sensor.hidden,
                                 label + ", key " + sensor.key + (sensor.hidden ? ", hidden" : "")});
        }
        if (card.rows.empty()) continue;
        card.summary = hottest ? std::to_string(counted) + ", max " + temperatureText(hottest, unit)
                               : std::to_string(counted) + " shown";
        model.groups.push_back(std::move(card));
    }
    return model;
}

}  // namespace kestrune
