#include "core/sampling/sampler.h"

#include <algorithm>
#include <cmath>

#include "core/model/sample_errors.h"

namespace kestrune {

namespace {
using Kind = OfferedSensor::Kind;

// A speed a fan can have: a negative, absurd or non-finite one is a broken reading, not a fan.
bool plausibleSpeed(double rpm) {
    return std::isfinite(rpm) && rpm >= 0 && rpm <= Sampler::maxFanRPM;
}
}  // namespace

std::map<std::string, double> SampleResult::readings() const {
    std::map<std::string, double> out;
    for (const Sensor& sensor : sensors)
        if (!sensor.asleep) out.emplace_hint(out.end(), sensor.key, sensor.value);
    return out;
}

std::set<std::string> SampleResult::asleep() const {
    std::set<std::string> out;
    for (const Sensor& sensor : sensors)
        if (sensor.asleep) out.insert(out.end(), sensor.key);
    return out;
}

std::vector<Fan> Sampler::checkedFans(std::vector<Fan> fans) {
    std::erase_if(fans, [](const Fan& fan) { return !plausibleSpeed(fan.rpm); });
    for (auto& fan : fans) {
        if (!plausibleSpeed(fan.minRPM)) fan.minRPM = 0;
        if (!plausibleSpeed(fan.maxRPM)) fan.maxRPM = 0;
        // Limits that contradict each other say nothing about either.
        if (fan.maxRPM > 0 && fan.minRPM > fan.maxRPM) fan.minRPM = fan.maxRPM = 0;
    }
    return fans;
}

Sampler::Layout Sampler::layoutOf(const std::vector<OfferedSensor>& offer) {
    Layout layout;
    for (std::size_t i = 0; i < offer.size(); ++i) {
        switch (offer[i].kind) {
            case Kind::temperature:
                layout.temperatures.push_back(i);
                break;
            case Kind::fan:
                layout.fans.push_back({i, std::nullopt, std::nullopt});
                break;
            case Kind::systemPower:
                layout.power.push_back(i);
                break;
            default:
                break;
        }
    }
    // The list every view shows is kept in key order.
    std::stable_sort(layout.temperatures.begin(), layout.temperatures.end(),
                     [&](std::size_t a, std::size_t b) { return keyOrder(offer[a].id, offer[b].id); });
    for (std::size_t i = 0; i < offer.size(); ++i) {
        const OfferedSensor& limit = offer[i];
        if (limit.kind != Kind::fanMinimum && limit.kind != Kind::fanMaximum) continue;
        for (auto& fan : layout.fans) {
            if (fan.speed != limit.limits) continue;
            (limit.kind == Kind::fanMinimum ? fan.minimum : fan.maximum) = i;
        }
    }
    return layout;
}

SampleResult Sampler::sample() {
    SampleResult result;
    const bool periodic = offer_ && ++samplesSinceDiscovery_ >= rediscoveryInterval;
    if (periodic) {
        samplesSinceDiscovery_ = 0;
        dropped_.clear();
    }
    if (sources_.refresh(periodic)) {
        samplesSinceDiscovery_ = 0;
        dropped_.clear();
    }
    SourceSample batch = sources_.read(dropped_);
    if (batch.error) {
        result.error = std::move(batch.error);
        return result;
    }
    if (!batch.sensors) batch.sensors = std::make_shared<const std::vector<OfferedSensor>>();
    if (batch.sensors != offer_) {
        offer_ = std::move(batch.sensors);
        layout_ = layoutOf(*offer_);
    }
    const auto& offer = *offer_;
    auto at = [&](std::size_t i) { return i < batch.readings.size() ? batch.readings[i] : SensorReading{}; };

    bool anyLeft = false;
    result.sensors.reserve(layout_.temperatures.size());
    for (std::size_t i : layout_.temperatures) {
        const OfferedSensor& sensor = offer[i];
        if (!dropped_.empty() && dropped_.count(sensor.id)) continue;
        const SensorReading reading = at(i);
        Sensor made{sensor.id, 0, sensor.name, false, reading.asleep, reading.readAt, sensor.group};
        if (reading.asleep) {
            anyLeft = true;
            result.sensors.push_back(std::move(made));
            continue;
        }
        if (!reading.value) {
            dropped_.insert(sensor.id);
            continue;
        }
        anyLeft = true;
        const double value = *reading.value;
        if (value > 1 && value < 130) {
            // Checked before rounding, so 129.96 is kept and stored as 130.0.
            made.value = std::round(value * 10) / 10;
            result.sensors.push_back(std::move(made));
            judgeWiring(sensor, value, result);
        }
    }

    for (std::size_t i : layout_.power) {
        if (auto power = at(i).value; power && *power > 0 && *power < 500) {
            result.systemPower = power;
            break;
        }
    }

    std::vector<Fan> fans;
    for (std::size_t n = 0; n < layout_.fans.size(); ++n) {
        const auto& places = layout_.fans[n];
        const auto speed = at(places.speed).value;
        if (!speed) continue;
        const OfferedSensor& sensor = offer[places.speed];
        Fan fan{static_cast<int>(n), *speed};
        if (places.minimum) fan.minRPM = at(*places.minimum).value.value_or(0);
        if (places.maximum) fan.maxRPM = at(*places.maximum).value.value_or(0);
        fan.name = sensor.name;
        fan.shareOnly = sensor.shareOnly;
        fan.key = sensor.id;
        fans.push_back(std::move(fan));
    }
    result.fans = connectedFans(checkedFans(std::move(fans)));

    // A stuck sensor is named: it says more than an empty list would.
    if (!batch.notAnswering.empty()) {
        std::string names;
        for (const auto& name : batch.notAnswering) names += (names.empty() ? "" : ", ") + name;
        result.error = SampleErrors::stoppedAnswering(names);
    } else if (!anyLeft) {
        result.error = SampleErrors::noTemperatureSensors;
    }
    return result;
}

std::vector<std::string> Sampler::keys() const {
    std::vector<std::string> out;
    if (!offer_) return out;
    for (std::size_t i : layout_.temperatures)
        if (!dropped_.count((*offer_)[i].id)) out.push_back((*offer_)[i].id);
    return out;
}

// An input whose first reading is at or above its mark is presumed unwired until it reads below it;
// from then on it is an ordinary sensor, however hot it gets.
void Sampler::judgeWiring(const OfferedSensor& sensor, double value, SampleResult& result) {
    if (!sensor.unwiredFrom) return;
    const std::string& key = sensor.id;
    if (judged_.insert(key).second && value >= *sensor.unwiredFrom) unwired_.insert(key);
    if (unwired_.count(key) && value < *sensor.unwiredFrom) unwired_.erase(key);
    if (unwired_.count(key)) result.unwired.insert(key);
}

// A header that has never turned since start and has no minimum speed has no fan on it; once it turns it
// stays listed, stopped or not. Fans keep their sources' numbering.
std::vector<Fan> Sampler::connectedFans(std::vector<Fan> read) {
    std::vector<Fan> fans;
    for (Fan& fan : read) {
        const std::string& id = (*offer_)[layout_.fans[static_cast<std::size_t>(fan.id)].speed].id;
        if (fan.rpm > 0) spun_.insert(id);
        if (fan.rpm <= 0 && fan.minRPM <= 0 && !spun_.count(id)) continue;
        fans.push_back(std::move(fan));
    }
    return fans;
}

}  // namespace kestrune
