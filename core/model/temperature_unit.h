#pragma once
// The unit temperatures are shown in. Every reading, band, history row and stored value stays in
// degrees Celsius; only the text a person reads is converted, here, so every surface agrees.
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

enum class TemperatureUnit { celsius, fahrenheit };

namespace TemperatureUnits {
inline constexpr const char* key = "temperatureUnit";
inline constexpr TemperatureUnit defaultUnit = TemperatureUnit::celsius;

constexpr const char* rawValue(TemperatureUnit unit) {
    return unit == TemperatureUnit::fahrenheit ? "fahrenheit" : "celsius";
}
// A stored string as the setting reads it: missing or anything but the two raw values is Celsius.
constexpr TemperatureUnit fromStored(const std::optional<std::string>& stored) {
    if (stored && std::string_view(*stored) == rawValue(TemperatureUnit::fahrenheit))
        return TemperatureUnit::fahrenheit;
    return defaultUnit;
}
// "°C" or "°F".
constexpr const char* symbol(TemperatureUnit unit) {
    return unit == TemperatureUnit::fahrenheit ? "\u00B0F" : "\u00B0C";
}
constexpr const char* title(TemperatureUnit unit) {
    return unit == TemperatureUnit::fahrenheit ? "Fahrenheit (\u00B0F)" : "Celsius (\u00B0C)";
}
}  // namespace TemperatureUnits

// A temperature in degrees Celsius in the unit shown; Celsius passes through unchanged.
constexpr double inUnit(double celsius, TemperatureUnit unit) {
    return unit == TemperatureUnit::fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}
constexpr std::optional<double> inUnit(std::optional<double> celsius, TemperatureUnit unit) {
    if (!celsius) return std::nullopt;
    return inUnit(*celsius, unit);
}

// "61.3 °C" or "142.3 °F" with `digits` decimals; "--" without a value.
std::string temperatureText(std::optional<double> celsius, TemperatureUnit unit, int digits = 1);
// The number alone, converted: "61.3" or "142.3"; "--" without a value.
std::string temperatureNumber(std::optional<double> celsius, TemperatureUnit unit, int digits = 1);
// Whole degrees with the bare degree sign, halves away from zero: "53°", "121°"; "--" without one.
std::string wholeDegrees(std::optional<double> celsius, TemperatureUnit unit);

}  // namespace kestrune
