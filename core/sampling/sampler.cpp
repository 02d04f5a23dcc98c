#include "core/sampling/sampler.h"

#include <cmath>
#include <variant>

namespace kestrune {

namespace {
// A speed a fan can have: a negative, absurd or non-finite one is a broken reading, not a fan.
bool plausibleSpeed(double rpm) {
    return std::isfinite(rpm) && rpm >= 0 && rpm <= Sampler::maxFanRPM;
}
}  // namespace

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

SampleResult Sampler::sample() {
    SampleResult result;
    if (smc_ && sources_ && sources_->refresh(samplesSinceDiscovery_ + 1 >= rediscoveryInterval)) {
        // Keys and their types may differ, and the client caches both.
        smc_.reset();
    }
    if (!smc_) {
        auto opened = SMC::open(iokit_);
        if (auto* error = std::get_if<SMCError>(&opened)) {
            result.error = "Sensor access failed: " + error->description();
            return result;
        }
        smc_ = std::move(std::get<std::unique_ptr<SMC>>(opened));
        keys_ = smc_->temperatureKeys();
        samplesSinceDiscovery_ = 0;
        describe();
    } else if (++samplesSinceDiscovery_ >= rediscoveryInterval) {
        keys_ = smc_->temperatureKeys();
        samplesSinceDiscovery_ = 0;
        describe();
    }
    result.descriptions = descriptions_;

    const std::set<std::string> asleep = sources_ ? sources_->asleep() : std::set<std::string>{};
    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (!asleep.empty() && asleep.count(keys_[i])) {
            result.asleep.insert(keys_[i]);
            continue;
        }
        auto value = smc_->read(keys_[i]);
        if (!value) {
            failed.push_back(i);
        } else if (*value > 1 && *value < 130) {
            // Checked before rounding, so 129.96 is kept and stored as 130.0.
            result.readings.emplace(keys_[i], std::round(*value * 10) / 10);
            judgeWiring(keys_[i], *value, result);
        }
    }
    if (!failed.empty()) {
        std::vector<std::string> kept;
        kept.reserve(keys_.size() - failed.size());
        for (std::size_t i = 0, f = 0; i < keys_.size(); ++i) {
            if (f < failed.size() && failed[f] == i) {
                ++f;
            } else {
                kept.push_back(std::move(keys_[i]));
            }
        }
        keys_ = std::move(kept);
    }

    if (auto power = smc_->read("PSTR"); power && *power > 0 && *power < 500) result.systemPower = power;
    result.fans = connectedFans(checkedFans(smc_->fans()));
    // A stuck sensor is named: it says more than an empty list would.
    if (auto stuck = sources_ ? sources_->notAnswering() : std::vector<std::string>{}; !stuck.empty()) {
        std::string names;
        for (const auto& name : stuck) names += (names.empty() ? "" : ", ") + name;
        result.error = names + " stopped answering";
    } else if (keys_.empty()) {
        result.error = "Connected, but no temperature sensors were found";
    }
    return result;
}

// Keys found again may have new descriptions: a sensor that appeared is named like the others.
void Sampler::describe() {
    descriptions_ = std::make_shared<const SensorDescriptionMap>(sources_ ? sources_->describe()
                                                                          : SensorDescriptionMap{});
}

// An input whose first reading is at or above its mark is presumed unwired until it reads below it;
// from then on it is an ordinary sensor, however hot it gets.
void Sampler::judgeWiring(const std::string& key, double value, SampleResult& result) {
    auto it = descriptions_->find(key);
    if (it == descriptions_->end() || !it->second.unwiredFrom) return;
    if (judged_.insert(key).second && value >= *it->second.unwiredFrom) unwired_.insert(key);
    if (unwired_.count(key) && value < *it->second.unwiredFrom) unwired_.erase(key);
    if (unwired_.count(key)) result.unwired.insert(key);
}

// A header that has never turned since start and has no minimum speed has no fan on it; once it turns it
// stays listed, stopped or not. Fans keep the controller's numbering.
std::vector<Fan> Sampler::connectedFans(std::vector<Fan> read) {
    std::vector<Fan> fans;
    for (Fan& fan : read) {
        if (fan.rpm > 0) spun_.insert(fan.id);
        if (fan.rpm <= 0 && fan.minRPM <= 0 && !spun_.count(fan.id)) continue;
        if (auto it = descriptions_->find("F" + std::to_string(fan.id) + "Ac"); it != descriptions_->end()) {
            fan.name = it->second.name;
            fan.shareOnly = it->second.shareOnly;
        }
        fans.push_back(std::move(fan));
    }
    return fans;
}

}  // namespace kestrune
