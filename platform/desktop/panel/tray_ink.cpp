#include "platform/desktop/panel/tray_ink.h"

#include "platform/ui/colors.h"

namespace kestrune {

namespace {

// Not pure white and black: a touch softer, still above 10 : 1 on the panels they are meant for.
const QColor lightInk(0xf5, 0xf5, 0xf5);
const QColor darkInk(0x1c, 0x1c, 0x1c);
// Dark enough under the light ink for 12 : 1, and distinct from a black panel's edge.
const QColor plateColor(0x2a, 0x2a, 0x2a);

}  // namespace

TrayInk TrayInk::on(const std::optional<QColor>& behind) {
    if (!behind || !behind->isValid()) return {lightInk, plateColor};
    QColor panel = *behind;
    panel.setAlpha(255);
    const QColor soft = contrast(darkInk, panel) >= contrast(lightInk, panel) ? darkInk : lightInk;
    if (contrast(soft, panel) >= 4.5) return {soft, std::nullopt};
    // A mid-tone: pure black or white, whichever stands out more.
    const QColor black(Qt::black), white(Qt::white);
    return {contrast(black, panel) >= contrast(white, panel) ? black : white, std::nullopt};
}

double TrayInk::contrast(const QColor& a, const QColor& b) {
    return contrastRatio(a, b);
}

}  // namespace kestrune
