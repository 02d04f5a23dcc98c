/*
 * Finds the colour behind the tray item by asking the X server at each call and keeping no answer.
 * Both readers look up the window that owns a per-screen selection, read one property from it, and
 * give none as soon as a step fails. The theme reader passes the name it finds on to the theme
 * sheets; the XEmbed reader goes from the tray's foreground to black or white.
 */
#include "platform/desktop/panel/x11_panel_readers.h"

#include <algorithm>

#include "platform/desktop/panel/panel_sheets.h"
#include "platform/ui/colors.h"
#include "platform/ui/x11_properties.h"

namespace kestrune {

namespace {

// The rules a GTK theme writes for MATE's panel.
const QStringList panelSelectors{QStringLiteral(".mate-panel-menu-bar"), QStringLiteral("PanelToplevel"),
                                 QStringLiteral("PanelWidget"),
                                 QStringLiteral(".mate-panel-menu-bar.background")};

// Without a display the window is XCB_WINDOW_NONE too, so callers need to test only the window
// before they use the connection.
std::pair<xcb_connection_t*, xcb_window_t> owner(const char* selection) {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return {nullptr, XCB_WINDOW_NONE};
    return {connection, x11::selectionOwner(connection, x11::screenSelection(selection))};
}

}  // namespace

std::optional<QColor> GtkThemePanelReader::behind() const {
    const auto [connection, manager] = owner("_XSETTINGS_S");
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    const xcb_atom_t type = x11::atom(connection, "_XSETTINGS_SETTINGS");
    if (type == XCB_ATOM_NONE) return std::nullopt;
    // The property's type is its own name. A manager's settings are a few kilobytes; more is not read.
    const auto settings = x11::property(connection, manager, type, type, 64 * 1024);
    if (!settings || settings->format != 8) return std::nullopt;
    const auto theme = panel_sheets::xsettingsString(settings->data, "Net/ThemeName");
    if (!theme || theme->isEmpty()) return std::nullopt;
    return panel_sheets::gtkTheme(folders_, *theme, panelSelectors);
}

std::optional<QColor> XEmbedPanelReader::foregroundFrom(std::span<const std::uint32_t> values) {
    if (values.size() < 3) return std::nullopt;
    // Keeps the high byte of a 16-bit component: 65535 gives 255, 32768 gives 128. The cap comes
    // first because the property may hold any 32-bit number, and QColor takes 0 to 255.
    auto component = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 65535) >> 8); };
    return QColor(component(values[0]), component(values[1]), component(values[2]));
}

std::optional<QColor> XEmbedPanelReader::behindInk(const std::optional<QColor>& ink) {
    if (!ink || !ink->isValid()) return std::nullopt;
    // Black and white contrast equally with a colour of luminance 0.179: 0.229 / 0.05 and 1.05 /
    // 0.229 are both about 4.58.
    return relativeLuminance(*ink) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

bool XEmbedPanelReader::trayPresent() {
    return owner("_NET_SYSTEM_TRAY_S").second != XCB_WINDOW_NONE;
}

std::optional<QColor> XEmbedPanelReader::behind() const {
    const auto [connection, manager] = owner("_NET_SYSTEM_TRAY_S");
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    // Four colours of three components.
    const auto colors = x11::property(connection, manager, x11::atom(connection, "_NET_SYSTEM_TRAY_COLORS"),
                                      XCB_ATOM_CARDINAL, 48);
    if (!colors || colors->format != 32) return std::nullopt;
    std::uint32_t values[12] = {};
    // Counts whole values: 48 bytes give 12, while 10 bytes give 2, which foregroundFrom() turns
    // down. The cap keeps the copy inside the array.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(colors->data.size()) / 4, 12);
    std::copy_n(colors->data.constData(), count * 4, reinterpret_cast<char*>(values));
    return behindInk(foregroundFrom(std::span<const std::uint32_t>(values, count)));
}

}  // namespace kestrune
