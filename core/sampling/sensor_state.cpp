#include "core/sampling/sensor_state.h"

namespace kestrune {

SensorState SensorState::of(const SampleResult& sample, Date date, ThermalState thermalState) {
    SensorState state;
    state.current = Snapshot(date, sample.readings);
    // Readings are a std::map, so they already come in ascending byte order of their keys, the order
    // the list is kept in (digits before upper case before lower case).
    // The sleeping ones are merged in at their place: both lists are sorted the same way.
    state.sensors.reserve(sample.readings.size() + sample.asleep.size());
    auto add = [&](Sensor sensor) {
        if (sample.descriptions) {
            if (auto it = sample.descriptions->find(sensor.key); it != sample.descriptions->end()) {
                sensor.name = it->second.name;
                sensor.readAt = it->second.readAt;
            }
        }
        state.sensors.push_back(std::move(sensor));
    };
    auto sleeping = sample.asleep.begin();
    for (const auto& [key, value] : sample.readings) {
        for (; sleeping != sample.asleep.end() && *sleeping < key; ++sleeping)
            add(Sensor{*sleeping, 0, {}, false, true});
        if (sleeping != sample.asleep.end() && *sleeping == key) ++sleeping;  // a reading wins
        add(Sensor{key, value});
    }
    for (; sleeping != sample.asleep.end(); ++sleeping) add(Sensor{*sleeping, 0, {}, false, true});
    state.fans = sample.fans;
    state.systemPower = sample.systemPower;
    state.thermalState = thermalState;
    state.error = sample.error;
    state.descriptions = sample.descriptions;
    state.unwired = sample.unwired;
    return state;
}

}  // namespace kestrune
