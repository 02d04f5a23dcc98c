#include "ui/menubar/tray_foreground.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// Not pure white and black: a touch softer, still above 10 : 1 on the panels they are meant for.
const QColor lightInk(0xf5, 0xf5, 0xf5);
const QColor darkInk(0x1c, 0x1c, 0x1c);
const QColor outlineInk(0x10, 0x10, 0x10);

double channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

TrayForeground TrayForeground::choose(const std::optional<QColor>& trayColor,
                                      std::optional<ColorScheme> scheme) {
    if (trayColor && trayColor->isValid()) {
        QColor fill = *trayColor;
        fill.setAlpha(255);
        return {fill, std::nullopt};
    }
    if (scheme == ColorScheme::dark) return {lightInk, std::nullopt};
    if (scheme == ColorScheme::light) return {darkInk, std::nullopt};
    return {lightInk, outlineInk};
}

// About a tenth of the height: hosts often scale the largest picture down to their icon size, and the
// outline must survive that as well as the strokes it rings.
int TrayForeground::outlineWidth(int height) {
    return std::max(1, static_cast<int>(std::lround(height / 11.0)));
}

double TrayForeground::contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace kestrune
