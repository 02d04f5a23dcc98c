#pragma once
// The colours the tray item is drawn in, chosen in this one place from the colour behind it. A panel has
// a colour of its own that the application's palette knows nothing about, so the item takes its host's
// reader's word; where nothing is known, the picture carries its own contrast: light digits on a dark
// plate, which read at 4.5 : 1 or better on any panel, black and white included.
#include <QColor>
#include <optional>

namespace kestrune {

struct TrayInk {
    QColor fill;
    // The plate drawn under the picture, where the colour behind it is not known.
    std::optional<QColor> plate;

    static TrayInk on(const std::optional<QColor>& behind);
    // The contrast ratio between two opaque colours (1 to 21), as legibility guidelines define it.
    static double contrast(const QColor& a, const QColor& b);

    bool operator==(const TrayInk&) const = default;
};

}  // namespace kestrune
