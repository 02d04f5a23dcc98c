/*
 * Builds the finished texts, tint and text size of a tile from optional readings. Values are
 * converted to the chosen unit for display, while the colour is picked from the reading as passed
 * in.
 */
#include "ui/dashboard/part_box.h"

#include <utility>

#include "core/model/fmt.h"
#include "core/model/sensor.h"
#include "platform/ui/translations.h"

namespace kestrune {

// At 40 degrees Celsius shown in Fahrenheit the tile reads 104, but the tint is still chosen for
// 40.
PartBox PartBox::ssd(std::optional<double> celsius, TemperatureUnit unit, Thresholds heat) {
    // A value with no whole number to show (not finite, or beyond 64 bits) reads "--".
    std::string value = celsius ? wholeText(roundedWhole(inUnit(*celsius, unit))) : "--";
    return {translated("kestrune::SchematicView", "SSD"),
            std::move(value),
            TemperatureUnits::symbol(unit),
            std::nullopt,
            Palette::heat(celsius, heat),
            22};
}

PartBox PartBox::chipSide(std::string title, std::optional<double> average, std::optional<double> peak,
                          TemperatureUnit unit, bool asleep, Thresholds heat) {
    // Sleep wins over an average that is present; the peak line stays.
    if (asleep)
        return {std::move(title),
                windowWording()(asleepText),
                "",
                filled(translated("kestrune::SchematicView", "peak %1"), {temperatureNumber(peak, unit)}),
                Palette::idle,
                18};
    return {std::move(title),
            temperatureNumber(average, unit),
            filled(translated("kestrune::SchematicView", "%1 avg"), {TemperatureUnits::symbol(unit)}),
            filled(translated("kestrune::SchematicView", "peak %1"), {temperatureNumber(peak, unit)}),
            Palette::heat(average, heat),
            26};
}

}  // namespace kestrune
