#include "ui/menubar/status_dot.h"

namespace kestrune {

Color StatusDot::color() const {
    switch (state) {
        case 0: return Palette::mild;
        case 1: return Palette::warm;
        case 2:
        case 3: return Palette::hot;
        default: return Palette::idle;
    }
}

std::string StatusDot::phrase() const {
    switch (state) {
        case 0: return "Normal";
        case 1: return "Warm, no throttling";
        case 2: return "Hot, performance reduced";
        case 3: return "Critical, heavy throttling";
        default: return "Unknown";
    }
}

}  // namespace kestrune
