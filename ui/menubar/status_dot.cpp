#include "ui/menubar/status_dot.h"

namespace kestrune {

Color StatusDot::color() const {
    if (nothingRead) return Palette::idle;
    switch (state) {
        case ThermalState::nominal:
            return Palette::mild;
        case ThermalState::fair:
            return Palette::warm;
        case ThermalState::serious:
        case ThermalState::critical:
            return Palette::hot;
        default:
            return Palette::idle;
    }
}

std::string StatusDot::phrase() const {
    if (nothingRead) return "No sensors read";
    switch (state) {
        case ThermalState::nominal:
            return "Normal";
        case ThermalState::fair:
            return "Warm, no throttling";
        case ThermalState::serious:
            return "Hot, performance reduced";
        case ThermalState::critical:
            return "Critical, heavy throttling";
        default:
            return "Unknown";
    }
}

}  // namespace kestrune
