#pragma once
// What the tray item shows beside its thermometer: the chosen temperature (the CPU average unless the
// user picked another, see tray_reading.h) and the connection latency, the
// temperature alone, or nothing, by the user's mode.
#include <optional>
#include <string>

#include "core/model/temperature_unit.h"
#include "ui/menubar/menu_bar_mode.h"

namespace kestrune {

struct MenuBarLabel {
    static constexpr const char* symbol = "thermometer.medium";
    static constexpr double spacing = 3;  // between the symbol and the text

    MenuBarMode mode = MenuBarMode::both;
    std::string temperature;  // empty in icon mode
    std::string latency;      // empty unless mode is both

    // "53° · 23ms", "53°", or "" when the symbol stands alone.
    std::string text() const;

    // Only what the mode shows is looked at, so the caller may pass nothing for the rest.
    static MenuBarLabel make(MenuBarMode mode, std::optional<double> celsius, std::optional<double> medianMs,
                             TemperatureUnit unit = TemperatureUnit::celsius);

    // "53°" from 52.5, "--" for no value; halves round away from zero. In Fahrenheit "121°" from 49.5.
    static std::string temperatureText(std::optional<double> celsius,
                                       TemperatureUnit unit = TemperatureUnit::celsius);
    // "23ms" from 23.4, "--" for no value.
    static std::string latencyText(std::optional<double> milliseconds);

    friend bool operator==(const MenuBarLabel&, const MenuBarLabel&) = default;
};

}  // namespace kestrune
