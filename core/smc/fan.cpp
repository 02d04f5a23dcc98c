#include "core/smc/fan.h"

#include <cmath>

namespace kestrune {

std::string fanPercentText(const Fan& fan) {
    const auto percent = fanPercent(fan);
    return percent ? std::to_string(*percent) : "--";
}

std::optional<int> fanPercent(const Fan& fan) {
    if (!fan.hasMax()) return std::nullopt;
    // Scaling before dividing keeps exact ratios exact: 1450 of 5000 is 29 %, where 0.29 × 100 is
    // 28.999... and would lose a whole percent when the fraction is dropped.
    const double percent = fan.rpm * 100 / fan.maxRPM;
    if (std::isnan(percent)) return std::nullopt;
    if (percent <= 0) return 0;
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

}  // namespace kestrune
