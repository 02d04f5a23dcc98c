#include "ui/menubar/panel_placement.h"

#include <algorithm>

namespace kestrune {

QPoint PanelPlacement::origin(const QRect& anchor, const QSize& panel, const QRect& screen) {
    // QRect's right() and bottom() are inclusive; work with exclusive edges.
    const int anchorBottom = anchor.y() + std::max(0, anchor.height());
    int x = anchor.x() + std::max(0, anchor.width()) / 2 - panel.width() / 2;
    int y = anchorBottom + gap;
    const int screenBottom = screen.y() + screen.height();
    const int roomBelow = screenBottom - y;
    const int roomAbove = anchor.y() - gap - screen.y();
    if (roomBelow < panel.height() && roomAbove > roomBelow) y = anchor.y() - gap - panel.height();
    x = std::clamp(x, screen.x(), std::max(screen.x(), screen.x() + screen.width() - panel.width()));
    y = std::clamp(y, screen.y(), std::max(screen.y(), screenBottom - panel.height()));
    return {x, y};
}

}  // namespace kestrune
