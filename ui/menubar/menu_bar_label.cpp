/*
 * Builds the tray item's text in two stages: make fills in only the strings the mode shows, then
 * text joins them by that same mode. Both readings are optional, and a latency without a value
 * becomes dashes, so the joined form keeps its second part.
 */
#include "ui/menubar/menu_bar_label.h"

#include "core/model/fmt.h"

namespace kestrune {

namespace {
std::string wholeOrDashes(std::optional<double> value, const char* unit) {
    if (!value) return "--";
    // A value that roundedWhole gives no whole number for reads as dashes too, without the unit.
    auto whole = roundedWhole(*value);
    return whole ? std::to_string(*whole) + unit : std::string("--");
}
}  // namespace

std::string MenuBarLabel::temperatureText(std::optional<double> celsius, TemperatureUnit unit) {
    return wholeDegrees(celsius, unit);
}

std::string MenuBarLabel::latencyText(std::optional<double> milliseconds) {
    return wholeOrDashes(milliseconds, "ms");
}

MenuBarLabel MenuBarLabel::make(MenuBarMode mode, std::optional<double> celsius,
                                std::optional<double> medianMs, TemperatureUnit unit) {
    MenuBarLabel label;
    label.mode = mode;
    if (mode != MenuBarMode::icon) label.temperature = temperatureText(celsius, unit);
    if (mode == MenuBarMode::both) label.latency = latencyText(medianMs);
    return label;
}

std::string MenuBarLabel::text() const {
    switch (mode) {
        case MenuBarMode::both:
            return temperature + " \u00B7 " + latency;
        case MenuBarMode::temperature:
            return temperature;
        case MenuBarMode::icon:
            // Leaves for the empty string below.
            break;
    }
    return {};
}

}  // namespace kestrune
