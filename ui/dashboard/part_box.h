#pragma once
// The labelled tile of the schematic that shows one reading: what it says and how it is tinted.
#include <optional>
#include <string>

#include "core/model/palette.h"
#include "core/model/temperature_unit.h"

namespace kestrune {

struct PartBox {
    std::string title;
    std::string value;  // already formatted
    std::string unit;
    std::optional<std::string> sub;  // a fourth line only when present
    Color color;                     // fill and border tint
    double size = 0;                 // point size of the value text

    // The SSD tile: the value rounded to a whole number, the colour from the unrounded value.
    static PartBox ssd(std::optional<double> celsius, TemperatureUnit unit = TemperatureUnit::celsius,
                       Thresholds heat = thresholds(HeatBand::storage));
    // The CPU or GPU tile: the average with one decimal and the peak over the history beneath it; while
    // every sensor of the part sleeps, "asleep" in place of the average.
    static PartBox chipSide(std::string title, std::optional<double> average, std::optional<double> peak,
                            TemperatureUnit unit = TemperatureUnit::celsius, bool asleep = false,
                            Thresholds heat = thresholds(HeatBand::standard));

    friend bool operator==(const PartBox&, const PartBox&) = default;
};

}  // namespace kestrune
