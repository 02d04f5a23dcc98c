#pragma once
// What one fan ring of the schematic shows: the filled share of the ring, its colour and three lines.
#include <cstddef>
#include <string>
#include <vector>

#include "core/model/palette.h"
#include "core/smc/fan.h"

namespace kestrune {

struct FanRing {
    std::string title;     // "Fan 1"
    double share = 0;      // 0...1 of the ring filled, clockwise from 12 o'clock
    Color color;           // of the filled arc
    std::string speed;     // whole rpm, fraction dropped; "--" without a fan
    std::string caption;   // "no reading", "rpm" or "rpm, 50% of max"
    bool stopped = false;  // Fan::stopped: the whole ring is drawn in the hot colour

    // The ring of the fan at `index` in `fans`; a ring without a fan when the list is shorter.
    static FanRing make(const std::vector<Fan>& fans, std::size_t index);
    static Color colorFor(double share);

    friend bool operator==(const FanRing&, const FanRing&) = default;
};

}  // namespace kestrune
