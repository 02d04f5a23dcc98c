/*
 * Looks up the default screen's tray owner afresh for each question, reads that window's colour
 * property and turns its first three values into a QColor.
 */
#include "platform/ui/xembed_tray_colors.h"

#include <algorithm>

#include "platform/ui/x11_properties.h"

namespace kestrune {

std::optional<QColor> XEmbedTrayColors::foregroundFrom(std::span<const std::uint32_t> values) {
    if (values.size() < 3) return std::nullopt;
    // Capped before the shift: 70000 gives 255, where a bare shift would give 273, outside
    // QColor's range.
    auto component = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 65535) >> 8); };
    return QColor(component(values[0]), component(values[1]), component(values[2]));
}

namespace {

// The tray manager window of the default screen (the tray the icon docks in), and the connection it was
// asked on.
std::pair<xcb_connection_t*, xcb_window_t> trayManager() {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return {nullptr, XCB_WINDOW_NONE};
    return {connection, x11::selectionOwner(connection, x11::screenSelection("_NET_SYSTEM_TRAY_S"))};
}

}  // namespace

bool XEmbedTrayColors::trayPresent() {
    return trayManager().second != XCB_WINDOW_NONE;
}

std::optional<QColor> XEmbedTrayColors::foreground() {
    const auto [connection, manager] = trayManager();
    // A window here also means that the connection is not null.
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    // Four colours of three components.
    const auto colors = x11::property(connection, manager, x11::atom(connection, "_NET_SYSTEM_TRAY_COLORS"),
                                      XCB_ATOM_CARDINAL, 48);
    if (!colors || colors->format != 32) return std::nullopt;
    std::uint32_t values[12] = {};
    // Whole values only: 14 bytes count as 3 values and the last 2 bytes are dropped.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(colors->data.size()) / 4, 12);
    // Copied as bytes, since the array's char data promises no alignment for 32-bit reads.
    std::copy_n(colors->data.constData(), count * 4, reinterpret_cast<char*>(values));
    return foregroundFrom(std::span<const std::uint32_t>(values, count));
}

}  // namespace kestrune
