#pragma once
// Panels that tell their colours through the X server: a GTK panel (MATE's) draws in the theme its
// settings daemon gives every GTK program through XSETTINGS, and an XEmbed tray may ask its icons for a
// foreground colour (`_NET_SYSTEM_TRAY_COLORS`). Both are asked at each drawing: neither says when it
// changes, and a changed theme shows with the next reading.
#include <cstdint>
#include <span>

#include "platform/desktop/panel/panel_files.h"
#include "platform/desktop/panel/panel_reader.h"

namespace kestrune {

class GtkThemePanelReader : public PanelReader {
public:
    explicit GtkThemePanelReader(const PanelFolders& folders, QObject* parent = nullptr)
        : PanelReader(parent), folders_(folders) {}
    // None without an X11 display or a settings manager.
    std::optional<QColor> behind() const override;

private:
    PanelFolders folders_;
};

class XEmbedPanelReader : public PanelReader {
public:
    using PanelReader::PanelReader;
    // The tray's foreground says which way its background goes: black behind light ink, white behind dark.
    std::optional<QColor> behind() const override;

    // The property's value: normal, error, warning and success colours, red, green and blue each
    // 0..65535; none when it is too short.
    static std::optional<QColor> foregroundFrom(std::span<const std::uint32_t> values);
    static std::optional<QColor> behindInk(const std::optional<QColor>& ink);
    // Whether an XEmbed tray manages this display's default screen now; false without an X11 display.
    static bool trayPresent();
};

}  // namespace kestrune
