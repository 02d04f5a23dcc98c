/*
 * Turns a set of readings into a snapshot with its summaries. Both ways of building one feed each
 * reading to a gatherer that sorts values by group, then derive the summaries once all are in.
 * They differ in where the group comes from, the sensor or its key, and only the sensor path
 * leaves out hidden and sleeping ones.
 */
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

// The values each summary is made from, gathered in one pass instead of one per summary value: this
// runs on every sample.
struct Gathered {
    std::vector<double> cpuValues, cpuAll, gpuValues, ssdValues, batteryValues;

    void add(const std::string& key, SensorGroup group, double value) {
        switch (group) {
            case SensorGroup::cpu:
                cpuAll.push_back(value);
                // The hotspot stays out of the average but in cpuAll. With Tp01 at 60, Tp02 at 70
                // and TCMz at 85, the average is 65 and the hotspot 85; without TCMz the hotspot
                // is 70.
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

    void summarise(Summaries& s, const Readings& readings) const {
        s.cpu = mean(cpuValues);
        if (auto it = readings.find(hotspotKey); it != readings.end())
            s.cpuHotspot = it->second;
        else
            s.cpuHotspot = largest(cpuAll);
        s.gpu = mean(gpuValues);
        s.ssd = largest(ssdValues);
        s.battery = mean(batteryValues);
    }
};
}  // namespace

Snapshot Snapshot::ofSensors(Date date, const std::vector<Sensor>& sensors) {
    Snapshot s;
    s.date = date;
    Gathered g;
    for (const Sensor& sensor : sensors) {
        if (!sensor.live()) continue;
        // The end hint makes insertion cheap when sensors come in the map's key order; any other
        // order still lands correctly.
        s.readings.emplace_hint(s.readings.end(), sensor.key, sensor.value);
        g.add(sensor.key, sensor.group, sensor.value);
    }
    g.summarise(s, s.readings);
    return s;
}

Snapshot::Snapshot(Date date, Readings r) : date(date), readings(std::move(r)) {
    Gathered g;
    // Walks the member, since the parameter `r` has been moved from by now.
    for (const auto& [key, value] : readings) g.add(key, SensorGroup::of(key), value);
    g.summarise(*this, readings);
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
