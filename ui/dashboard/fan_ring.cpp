#include "ui/dashboard/fan_ring.h"

#include <algorithm>
#include <cmath>

#include "core/model/fmt.h"
#include "platform/ui/translations.h"

namespace kestrune {

namespace {
// The filled share of the ring, 0...1; a negative or not-a-number one is 0.
double filledShare(const Fan& fan) {
    const double quotient = fan.rpm / fan.maxRPM;
    if (std::isnan(quotient) || quotient < 0) return 0;
    return std::min(quotient, 1.0);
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
    // A fan keeps its own label (its identity, as the panel numbers it, or its name); a ring without a
    // fan takes the numbers after the last fan's.
    if (index < fans.size()) {
        ring.title = fans[index].label(windowWording());
    } else {
        long long number = static_cast<long long>(index) + 1;
        if (!fans.empty()) {
            number = std::max(number, static_cast<long long>(fans.back().id) + 1 +
                                          static_cast<long long>(index - fans.size()) + 1);
        }
        ring.title = filled(translated("kestrune::SchematicView", "Fan %1"), {std::to_string(number)});
    }
    if (index >= fans.size()) {
        ring.color = colorFor(0);
        ring.speed = "--";
        ring.caption = translated("kestrune::SchematicView", "no reading");
        return ring;
    }
    const Fan& fan = fans[index];
    ring.speed = wholeText(truncatedWhole(fan.rpm));
    if (fan.stopped()) {
        ring.stopped = true;
        ring.color = Palette::hot;
        ring.caption = "rpm, stopped";
        return ring;
    }
    if (!fan.hasMax()) {
        ring.color = colorFor(0);
        ring.caption = translated("kestrune::SchematicView", "rpm");
        return ring;
    }
    ring.share = filledShare(fan);
    ring.color = colorFor(ring.share);
    if (fan.shareOnly) {
        ring.speed = fanPercentText(fan);
        ring.caption = translated("kestrune::SchematicView", "% of max");
        return ring;
    }
    ring.caption = filled(translated("kestrune::SchematicView", "rpm, %1% of max"), {fanPercentText(fan)});
    return ring;
}

}  // namespace kestrune
