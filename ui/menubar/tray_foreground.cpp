#include "ui/menubar/tray_foreground.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/colors.h"

namespace kestrune {

namespace {

// Not pure white and black: a touch softer, still above 10 : 1 on the panels they are meant for.
const QColor lightInk(0xf5, 0xf5, 0xf5);
const QColor darkInk(0x1c, 0x1c, 0x1c);
const QColor outlineInk(0x10, 0x10, 0x10);

}  // namespace

TrayForeground TrayForeground::choose(const std::optional<QColor>& trayColor,
                                      std::optional<ColorScheme> scheme, const std::optional<QColor>& panel) {
    if (trayColor && trayColor->isValid()) {
        QColor fill = *trayColor;
        fill.setAlpha(255);
        return {fill, std::nullopt};
    }
    if (panel && panel->isValid()) {
        const QColor soft = contrast(darkInk, *panel) >= contrast(lightInk, *panel) ? darkInk : lightInk;
        if (contrast(soft, *panel) >= 4.5) return {soft, std::nullopt};
        const QColor black(Qt::black), white(Qt::white);
        return {contrast(black, *panel) >= contrast(white, *panel) ? black : white, std::nullopt};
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
    return contrastRatio(a, b);
}

}  // namespace kestrune
