#pragma once
// Where the drop-down panel goes: under the tray item, or above it when the tray is at the bottom of
// the screen, and always wholly on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kestrune {

struct PanelPlacement {
    static constexpr int gap = 4;  // between the tray item and the panel

    // `anchor` is the tray item's rectangle, or an empty rectangle at the click point; `screen` the
    // available area of the screen that holds it.
    static QPoint origin(const QRect& anchor, const QSize& panel, const QRect& screen);
};

}  // namespace kestrune
