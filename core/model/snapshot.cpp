#include "core/model/snapshot.h"

#include <algorithm>

namespace kestrune {

namespace {
std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

std::optional<double> largest(const std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    return *std::max_element(values.begin(), values.end());
}

const std::string hotspotKey = "TCMz";
}  // namespace

Readings liveReadings(const std::vector<Sensor>& sensors) {
    Readings live;
    for (const Sensor& sensor : sensors)
        if (sensor.live()) live.emplace_hint(live.end(), sensor.key, sensor.value);
    return live;
}

Snapshot::Snapshot(Date date, Readings r) : date(date), readings(std::move(r)) {
    // One pass over the readings instead of one per summary value: this runs on every sample.
    std::vector<double> cpuValues, cpuAll, gpuValues, ssdValues, batteryValues;
    for (const auto& [key, value] : readings) {
        switch (SensorGroup::of(key)) {
            case SensorGroup::cpu:
                cpuAll.push_back(value);
                if (key != hotspotKey) cpuValues.push_back(value);
                break;
            case SensorGroup::gpu:
                gpuValues.push_back(value);
                break;
            case SensorGroup::storage:
                ssdValues.push_back(value);
                break;
            case SensorGroup::battery:
                batteryValues.push_back(value);
                break;
            default:
                break;
        }
    }
    cpu = mean(cpuValues);
    if (auto it = readings.find(hotspotKey); it != readings.end())
        cpuHotspot = it->second;
    else
        cpuHotspot = largest(cpuAll);
    gpu = mean(gpuValues);
    ssd = largest(ssdValues);
    battery = mean(batteryValues);
}

const Snapshot& Snapshot::empty() {
    static const Snapshot e = [] {
        Snapshot s;
        s.date = Date::distantPast();
        return s;
    }();
    return e;
}

}  // namespace kestrune
