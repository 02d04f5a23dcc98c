#include "core/smc/smc_sensors.h"

#include <algorithm>
#include <variant>

#include "core/model/sample_errors.h"

namespace kestrune {

namespace {
using Kind = OfferedSensor::Kind;
constexpr const char* systemPowerKey = "PSTR";
}  // namespace

bool SmcSensors::refresh(bool periodic) {
    if (periodic) discover_ = true;
    return false;
}

// Temperatures in the controller's index order, then the power, then each fan with its limits.
void SmcSensors::offerKeys(std::size_t fans) {
    auto offer = std::make_shared<std::vector<OfferedSensor>>();
    offer->reserve(temperatureKeys_.size() + 1 + fans * 3);
    for (const auto& key : temperatureKeys_) {
        OfferedSensor sensor{key};
        sensor.group = SensorGroup::of(key);
        sensor.controllerKey = key;
        offer->push_back(std::move(sensor));
    }
    offer->push_back(OfferedSensor{systemPowerKey, Kind::systemPower});
    offer->back().controllerKey = systemPowerKey;
    for (std::size_t f = 0; f < fans; ++f) {
        const std::string prefix = "F" + std::to_string(f);
        const std::size_t speed = offer->size();
        offer->push_back(OfferedSensor{prefix + "Ac", Kind::fan});
        offer->push_back(OfferedSensor{prefix + "Mn", Kind::fanMinimum});
        offer->back().limits = speed;
        offer->push_back(OfferedSensor{prefix + "Mx", Kind::fanMaximum});
        offer->back().limits = speed;
    }
    fans_ = fans;
    offer_ = std::move(offer);
}

SourceSample SmcSensors::read(const std::set<std::string>& skip) {
    SourceSample out;
    if (!smc_) {
        auto opened = SMC::open(iokit_);
        if (auto* error = std::get_if<SMCError>(&opened)) {
            out.error = SampleErrors::accessFailed(error->description());
            return out;
        }
        smc_ = std::move(std::get<std::unique_ptr<SMC>>(opened));
        discover_ = true;
    }
    const bool discovered = discover_;
    if (discover_) {
        temperatureKeys_ = smc_->temperatureKeys();
        discover_ = false;
    }

    std::vector<SensorReading> temperatures(temperatureKeys_.size());
    for (std::size_t i = 0; i < temperatureKeys_.size(); ++i) {
        if (!skip.empty() && skip.count(temperatureKeys_[i])) continue;
        temperatures[i].value = smc_->read(temperatureKeys_[i]);
    }
    const auto power = smc_->read(systemPowerKey);
    const std::vector<Fan> fans = smc_->fans();
    const std::size_t fanCount =
        fans.empty() ? 0
                     : static_cast<std::size_t>(std::max_element(fans.begin(), fans.end(),
                                                                 [](auto& a, auto& b) { return a.id < b.id; })
                                                    ->id) +
                           1;
    // A fan numbered past the offer joins it; keys found again make a new offer only when they differ.
    if (!offer_ || fanCount > fans_ ||
        (discovered && offer_->size() != temperatureKeys_.size() + 1 + fans_ * 3) ||
        (discovered &&
         !std::equal(temperatureKeys_.begin(), temperatureKeys_.end(), offer_->begin(),
                     [](const std::string& key, const OfferedSensor& s) { return key == s.id; })))
        offerKeys(std::max(fanCount, fans_));

    out.sensors = offer_;
    out.readings = std::move(temperatures);
    out.readings.resize(offer_->size());
    out.readings[temperatureKeys_.size()].value = power;
    for (const Fan& fan : fans) {
        const std::size_t speed = temperatureKeys_.size() + 1 + static_cast<std::size_t>(fan.id) * 3;
        out.readings[speed].value = fan.rpm;
        out.readings[speed + 1].value = fan.minRPM;
        out.readings[speed + 2].value = fan.maxRPM;
    }
    return out;
}

}  // namespace kestrune
