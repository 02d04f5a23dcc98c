#include "ui/dashboard/fan_ring.h"

#include <algorithm>
#include <cmath>

#include "core/model/fmt.h"

namespace kestrune {

namespace {
// A quotient kept to 0...limit; a negative or not-a-number one is 0.
double limited(double quotient, double limit) {
    if (std::isnan(quotient) || quotient < 0) return 0;
    return std::min(quotient, limit);
}
}  // namespace

Color FanRing::colorFor(double share) {
    if (share < 0.4) return Palette::cool;
    if (share < 0.7) return Palette::mild;
    if (share < 0.9) return Palette::warm;
    return Palette::hot;
}

FanRing FanRing::make(const std::vector<Fan>& fans, std::size_t index) {
    FanRing ring;
    ring.title = index < fans.size() ? fans[index].label() : "Fan " + std::to_string(index + 1);
    if (index >= fans.size()) {
        ring.color = colorFor(0);
        ring.speed = "--";
        ring.caption = "no reading";
        return ring;
    }
    const Fan& fan = fans[index];
    ring.speed = wholeText(truncatedWhole(fan.rpm));
    if (!(fan.maxRPM > 0)) {
        ring.color = colorFor(0);
        ring.caption = "rpm";
        return ring;
    }
    ring.share = limited(fan.rpm / fan.maxRPM, 1);
    ring.color = colorFor(ring.share);
    // Scaling before dividing keeps exact ratios exact: 1450 of 5000 is 29 %, where 0.29 × 100 is
    // 28.999... and would lose a whole percent when the fraction is dropped.
    double percent = limited(fan.rpm * 100 / fan.maxRPM, 100);
    ring.caption = "rpm, " + wholeText(truncatedWhole(percent)) + "% of max";
    return ring;
}

}  // namespace kestrune
