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
    if (!smc_) {
        auto opened = SMC::open(iokit_);
        if (auto* error = std::get_if<SMCError>(&opened)) {
            result.error = "Sensor access failed: " + error->description();
            return result;
        }
        smc_ = std::move(std::get<std::unique_ptr<SMC>>(opened));
        keys_ = smc_->temperatureKeys();
        samplesSinceDiscovery_ = 0;
    } else if (++samplesSinceDiscovery_ >= rediscoveryInterval) {
        keys_ = smc_->temperatureKeys();
        samplesSinceDiscovery_ = 0;
    }

    std::vector<std::size_t> failed;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        auto value = smc_->read(keys_[i]);
        if (!value) {
            failed.push_back(i);
        } else if (*value > 1 && *value < 130) {
            // Checked before rounding, so 129.96 is kept and stored as 130.0.
            result.readings.emplace(keys_[i], std::round(*value * 10) / 10);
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
    result.fans = checkedFans(smc_->fans());
    // A stuck sensor is named: it says more than an empty list would.
    if (auto stuck = stalled_ ? stalled_->notAnswering() : std::vector<std::string>{}; !stuck.empty()) {
        std::string names;
        for (const auto& name : stuck) names += (names.empty() ? "" : ", ") + name;
        result.error = names + " stopped answering";
    } else if (keys_.empty()) {
        result.error = "Connected, but no temperature sensors were found";
    }
    return result;
}

}  // namespace kestrune
