/*
 * Copies one sample's readings into a publishable state and summarises its sensors in a snapshot.
 */
#include "core/sampling/sensor_state.h"

namespace kestrune {

// Leaves sampledAt at its default: SensorStore::take sets it afterwards, along with hidden marks
// and user names.
SensorState SensorState::of(const SampleResult& sample, Date date, ThermalState thermalState) {
    SensorState state;
    state.current = Snapshot::ofSensors(date, sample.sensors);
    state.sensors = sample.sensors;
    state.fans = sample.fans;
    state.systemPower = sample.systemPower;
    state.thermalState = thermalState;
    state.error = sample.error;
    state.unwired = sample.unwired;
    return state;
}

}  // namespace kestrune
