#pragma once
// The foreground colour an XEmbed system tray asks its icons to draw in (the `_NET_SYSTEM_TRAY_COLORS`
// property of the tray's manager window), so the item matches the panel it is docked in.
#include <QColor>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrune {

struct XEmbedTrayColors {
    // The tray's normal foreground on this display's default screen; absent without an X11 display, a
    // tray, or the property.
    static std::optional<QColor> foreground();
    // Whether an XEmbed tray manages this display's default screen now (the owner of its
    // `_NET_SYSTEM_TRAY_S<n>` selection); false without an X11 display.
    static bool trayPresent();

    // The property's value: normal, error, warning and success colours, red, green and blue each
    // 0..65535. Absent when it is too short.
    static std::optional<QColor> foregroundFrom(std::span<const std::uint32_t> values);
};

}  // namespace kestrune
