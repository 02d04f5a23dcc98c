/*
 * Turns the thermal state into a colour and a phrase, with `nothingRead` overriding the state in
 * both. The phrase is returned as untranslated source text.
 */
#include "ui/menubar/status_dot.h"

#include <QtGlobal>

namespace kestrune {

Color StatusDot::color() const {
    if (nothingRead) return Palette::idle;
    switch (state) {
        case ThermalState::nominal:
            return Palette::mild;
        case ThermalState::fair:
            return Palette::warm;
        // Serious and critical share the hot colour, so only the phrase tells them apart.
        case ThermalState::serious:
        case ThermalState::critical:
            return Palette::hot;
        default:
            return Palette::idle;
    }
}

std::string StatusDot::phrase() const {
    // The macro only marks the text for translation and yields it unchanged; whoever shows it must
    // look it up under this same context.
    if (nothingRead) return QT_TRANSLATE_NOOP("kestrune::StatusDot", "No sensors read");
    switch (state) {
        case ThermalState::nominal:
            return QT_TRANSLATE_NOOP("kestrune::StatusDot", "Normal");
        case ThermalState::fair:
            return QT_TRANSLATE_NOOP("kestrune::StatusDot", "Warm, no throttling");
        case ThermalState::serious:
            return QT_TRANSLATE_NOOP("kestrune::StatusDot", "Hot, performance reduced");
        case ThermalState::critical:
            return QT_TRANSLATE_NOOP("kestrune::StatusDot", "Critical, heavy throttling");
        default:
            return QT_TRANSLATE_NOOP("kestrune::StatusDot", "Unknown");
    }
}

}  // namespace kestrune
