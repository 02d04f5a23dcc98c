#include "ui/menubar/panel_placement.h"

#include <algorithm>

namespace kestrune {

QPoint PanelPlacement::origin(const QRect& anchor, const QSize& panel, const QRect& screen) {
    // In 64 bits: the anchor can come from a peer on the bus, and int arithmetic near its limits
    // overflows. QRect's right() and bottom() are inclusive; work with exclusive edges.
    using Wide = long long;
    const Wide width = std::max(0, panel.width()), height = std::max(0, panel.height());
    const Wide sx = screen.x(), sy = screen.y();
    const Wide screenRight = sx + std::max(0, screen.width()),
               screenBottom = sy + std::max(0, screen.height());
    const Wide anchorBottom = Wide(anchor.y()) + std::max(0, anchor.height());
    Wide x = Wide(anchor.x()) + std::max(0, anchor.width()) / 2 - width / 2;
    Wide y = anchorBottom + gap;
    const Wide roomBelow = screenBottom - y;
    const Wide roomAbove = Wide(anchor.y()) - gap - sy;
    if (roomBelow < height && roomAbove > roomBelow) y = Wide(anchor.y()) - gap - height;
    x = std::clamp(x, sx, std::max(sx, screenRight - width));
    y = std::clamp(y, sy, std::max(sy, screenBottom - height));
    return {static_cast<int>(x), static_cast<int>(y)};
}

QRect PanelPlacement::acrossBar(const QRect& anchor, const std::optional<QRect>& bar, const QRect& screen) {
    if (!bar || !bar->contains(anchor.topLeft())) return anchor;
    // A bar along the top or bottom edge: much wider than it is high, and no higher than a fifth of the
    // screen. The panel opens below or above, so a bar along a side edge is left to the screen's bounds.
    if (bar->width() < 3 * bar->height() || bar->height() > screen.height() / 5) return anchor;
    return QRect(anchor.x(), bar->y(), std::max(0, anchor.width()), bar->height());
}

}  // namespace kestrune
