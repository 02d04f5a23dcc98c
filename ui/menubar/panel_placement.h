#pragma once
// Where the drop-down panel goes: under the tray item, or above it when the tray is at the bottom of
// the screen, and always wholly on the screen.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace kestrune {

struct PanelPlacement {
    static constexpr int gap = 4;  // between the tray item and the panel

    // `anchor` is the tray item's rectangle, or an empty rectangle at the click point; `screen` the
    // available area of the screen that holds it.
    static QPoint origin(const QRect& anchor, const QSize& panel, const QRect& screen);

    // The anchor stretched across the bar that holds it (`bar`: the window under the anchor, where the
    // display tells it), so that the panel opens beside the bar rather than over it: a host may tell only
    // the click point, somewhere inside the bar. Unchanged where `bar` is no edge bar holding the anchor.
    static QRect acrossBar(const QRect& anchor, const std::optional<QRect>& bar, const QRect& screen);
};

}  // namespace kestrune
