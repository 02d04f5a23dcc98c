#include "core/sampling/sensor_state.h"

namespace kestrune {

SensorState SensorState::of(const SampleResult& sample, Date date, ThermalState thermalState) {
    SensorState state;
    state.current = Snapshot(date, sample.readings);
    // Readings are a std::map, so they already come in ascending byte order of their keys, the order
    // the list is kept in (digits before upper case before lower case).
    state.sensors.reserve(sample.readings.size());
    for (const auto& [key, value] : sample.readings) {
        Sensor sensor{key, value};
        if (sample.descriptions) {
            if (auto it = sample.descriptions->find(key); it != sample.descriptions->end())
                sensor.name = it->second.name;
        }
        state.sensors.push_back(std::move(sensor));
    }
    state.fans = sample.fans;
    state.systemPower = sample.systemPower;
    state.thermalState = thermalState;
    state.error = sample.error;
    state.descriptions = sample.descriptions;
    state.unwired = sample.unwired;
    return state;
}

}  // namespace kestrune
