#pragma once
// Everything the store publishes about the machine's sensors at one sample. Made whole on the sampling
// queue and handed to the main thread by copy, so the main thread only swaps it in.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/model/thermal_state.h"
#include "core/ports/clock.h"
#include "core/sampling/sample_result.h"
#include "core/smc/fan.h"

namespace kestrune {

struct SensorState {
    Snapshot current = Snapshot::empty();  // the sample's readings and summary values
    std::vector<Sensor> sensors;  // the readings, in key order (keyOrder), with their names and groups
    std::vector<Fan> fans;
    std::optional<double> systemPower;  // watts
    ThermalState thermalState = ThermalState::nominal;
    std::optional<std::string> error;  // why the sample is incomplete
    std::set<std::string> unwired;     // the keys presumed not wired to anything
    MonotonicTime sampledAt{};         // when it was taken, by the monotonic clock

    // A sample that read nothing at all and says why (no sensors, a controller that will not open):
    // nothing about the machine's heat is known.
    bool nothingRead() const { return error && sensors.empty() && fans.empty(); }

    // The state of one sample taken at `date`.
    static SensorState of(const SampleResult& sample, Date date, ThermalState thermalState);
};

}  // namespace kestrune
