#include "ui/dashboard/part_box.h"

#include <utility>

#include "core/model/fmt.h"

namespace kestrune {

PartBox PartBox::ssd(std::optional<double> celsius) {
    // A value with no whole number to show (not finite, or beyond 64 bits) reads "--".
    std::string value = celsius ? wholeText(roundedWhole(*celsius)) : "--";
    return {"SSD", std::move(value), "°C", std::nullopt, Palette::heat(celsius, HeatBand::storage), 22};
}

PartBox PartBox::chipSide(std::string title, std::optional<double> average, std::optional<double> peak) {
    return {std::move(title),
            fmt(average, 1),
            "°C avg",
            "peak " + fmt(peak, 1),
            Palette::heat(average, HeatBand::standard),
            26};
}

}  // namespace kestrune
