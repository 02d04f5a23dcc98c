#include "ui/dashboard/sensors_section_model.h"

#include <algorithm>

#include "core/model/fmt.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

SensorsSectionModel SensorsSectionModel::make(const std::vector<Sensor>& sensors,
                                              const std::vector<std::string>& pinned) {
    SensorsSectionModel model;
    model.countLine = sensors.empty() ? "Reading sensors"
                                      : std::to_string(sensors.size()) +
                                            " live sensors. Tick to plot on the chart (up to " +
                                            std::to_string(SensorStore::pinLimit) + ").";
    for (SensorGroup group : SensorGroup::allCases()) {
        Group card{group, std::string(group.rawValue()), {}, {}};
        double hottest = 0;
        for (const Sensor& sensor : sensors) {
            if (SensorGroup::of(sensor.key) != group) continue;
            hottest = card.rows.empty() ? sensor.value : std::max(hottest, sensor.value);
            bool isPinned = std::find(pinned.begin(), pinned.end(), sensor.key) != pinned.end();
            card.rows.push_back({sensor.key, sensor.label(), fmt(sensor.value, 1),
                                 Palette::heat(sensor.value, heatBand(group)), isPinned});
        }
        if (card.rows.empty()) continue;
        card.summary = std::to_string(card.rows.size()) + ", max " + fmt(hottest, 1) + " °C";
        model.groups.push_back(std::move(card));
    }
    return model;
}

}  // namespace kestrune
