/*
 * Converts Celsius to the shown unit and then formats it, so rounding applies to the converted
 * number.
 */
#include "core/model/temperature_unit.h"

#include "core/model/fmt.h"

namespace kestrune {

std::string temperatureNumber(std::optional<double> celsius, TemperatureUnit unit, int digits) {
    return fmt(inUnit(celsius, unit), digits);
}

std::string temperatureText(std::optional<double> celsius, TemperatureUnit unit, int digits) {
    if (!celsius) return "--";
    return temperatureNumber(celsius, unit, digits) + " " + TemperatureUnits::symbol(unit);
}

// 53.5 °C in Fahrenheit is 128.3 and reads 128°; rounding first would give 129°. A value
// roundedWhole yields nothing for reads "--".
std::string wholeDegrees(std::optional<double> celsius, TemperatureUnit unit) {
    if (!celsius) return "--";
    auto whole = roundedWhole(inUnit(*celsius, unit));
    return whole ? std::to_string(*whole) + "\u00B0" : std::string("--");
}

}  // namespace kestrune
