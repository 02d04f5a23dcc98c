#include "core/sampling/sensor_state.h"

namespace kestrune {

SensorState SensorState::of(const SampleResult& sample, Date date, ThermalState thermalState) {
    SensorState state;
    state.current = Snapshot(date, sample.readings);
    // Readings are a std::map, so they already come in ascending byte order of their keys, the order
    // the list is kept in (digits before upper case before lower case).
    state.sensors.reserve(sample.readings.size());
    for (const auto& [key, value] : sample.readings) state.sensors.push_back(Sensor{key, value});
    state.fans = sample.fans;
    state.systemPower = sample.systemPower;
    state.thermalState = thermalState;
    state.error = sample.error;
    return state;
}

}  // namespace kestrune
