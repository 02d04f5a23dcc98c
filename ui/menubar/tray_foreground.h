#pragma once
// The colour the tray item is drawn in. A tray panel has a colour of its own that the application's
// palette knows nothing about (most panels are dark while the applications are light), so the item
// takes the best word it can get about the panel: the colour an XEmbed tray asks its icons to use, then
// the desktop's light or dark preference, and without either a light picture with a thin dark outline,
// which reads on dark and on light panels alike.
#include <QColor>
#include <optional>

#include "platform/ui/desktop_color_scheme.h"

namespace kestrune {

struct TrayForeground {
    QColor fill;
    std::optional<QColor> outline;

    // `trayColor`: the XEmbed tray's own foreground, where it sets one. `scheme`: the desktop's
    // preference, where a portal told it. `panel`: the colour behind the item, where the host's settings
    // give it; on a mid-tone the ink is pure black or white, whichever stands out more.
    static TrayForeground choose(const std::optional<QColor>& trayColor, std::optional<ColorScheme> scheme,
                                 const std::optional<QColor>& panel = std::nullopt);

    // The outline's width in pixels for a picture `height` pixels high, growing with the picture so it
    // stays visible when the host scales the picture down.
    static int outlineWidth(int height);

    // The contrast ratio between two opaque colours (1 to 21), as legibility guidelines define it.
    static double contrast(const QColor& a, const QColor& b);

    bool operator==(const TrayForeground&) const = default;
};

}  // namespace kestrune
