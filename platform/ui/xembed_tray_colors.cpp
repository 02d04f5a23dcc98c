#include "platform/ui/xembed_tray_colors.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace kestrune {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

}  // namespace

std::optional<QColor> XEmbedTrayColors::foregroundFrom(std::span<const std::uint32_t> values) {
    if (values.size() < 3) return std::nullopt;
    auto component = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 65535) >> 8); };
    return QColor(component(values[0]), component(values[1]), component(values[2]));
}

namespace {

// The tray manager window of this display's default screen, and the connection it was asked on.
std::pair<xcb_connection_t*, xcb_window_t> trayManager() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return {nullptr, XCB_WINDOW_NONE};
    xcb_connection_t* connection = x11->connection();
    // Qt opens the default screen; the tray of that screen is the one the icon docks in.
    const char* display = std::getenv("DISPLAY");
    std::string screen = "0";
    if (display) {
        const std::string name(display);
        const auto dot = name.rfind('.');
        const auto colon = name.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = name.substr(dot + 1);
    }
    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + screen);
    if (selection == XCB_ATOM_NONE) return {connection, XCB_WINDOW_NONE};
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return {connection, XCB_WINDOW_NONE};
    const xcb_window_t manager = owner->owner;
    std::free(owner);
    return {connection, manager};
}

}  // namespace

bool XEmbedTrayColors::trayPresent() {
    return trayManager().second != XCB_WINDOW_NONE;
}

std::optional<QColor> XEmbedTrayColors::foreground() {
    const auto [connection, manager] = trayManager();
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    const xcb_atom_t colors = atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (colors == XCB_ATOM_NONE) return std::nullopt;

    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    if (!property) return std::nullopt;
    std::optional<QColor> result;
    if (property->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        const auto count = static_cast<std::size_t>(xcb_get_property_value_length(property)) / 4;
        result = foregroundFrom(std::span<const std::uint32_t>(values, count));
    }
    std::free(property);
    return result;
}

}  // namespace kestrune
