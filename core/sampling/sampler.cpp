#include "core/sampling/sampler.h"

#include <cmath>
#include <variant>

namespace kestrune {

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
    result.fans = smc_->fans();
    if (keys_.empty()) result.error = "Connected, but no temperature sensors were found";
    return result;
}

}  // namespace kestrune
