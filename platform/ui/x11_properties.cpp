#include "platform/ui/x11_properties.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace kestrune::x11 {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    // An atom keeps its number for as long as the server runs, so each name is asked once per
    // connection: every question is a round trip that wakes the main thread, and the tray's colours are
    // looked up at every new picture. Only the main thread asks.
    static xcb_connection_t* askedOn = nullptr;
    static std::map<std::string, xcb_atom_t> known;
    if (connection != askedOn) {
        known.clear();
        askedOn = connection;
    }
    if (auto it = known.find(name); it != known.end()) return it->second;
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    if (result != XCB_ATOM_NONE) known.emplace(name, result);
    return result;
}

std::string screenSelection(const std::string& prefix) {
    // Qt opens the default screen, the one DISPLAY names after its dot.
    const char* display = std::getenv("DISPLAY");
    std::string screen = "0";
    if (display) {
        const std::string name(display);
        const auto dot = name.rfind('.');
        const auto colon = name.rfind(':');
        if (dot != std::string::npos && colon != std::string::npos && dot > colon)
            screen = name.substr(dot + 1);
    }
    return prefix + screen;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, const std::string& selection) {
    const xcb_atom_t name = atom(connection, selection);
    if (name == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    if (!owner) return XCB_WINDOW_NONE;
    const xcb_window_t window = owner->owner;
    std::free(owner);
    return window;
}

std::optional<Property> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t key,
                                 xcb_atom_t type, std::uint32_t maxBytes) {
    if (window == XCB_WINDOW_NONE || key == XCB_ATOM_NONE) return std::nullopt;
    // The length is asked in 32-bit units.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, key, type, 0, (maxBytes + 3) / 4), nullptr);
    if (!reply) return std::nullopt;
    std::optional<Property> result;
    if (reply->type == type && reply->format != 0) {
        const int length = xcb_get_property_value_length(reply);
        result = Property{QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                     std::min<int>(length, static_cast<int>(maxBytes))),
                          reply->format};
    }
    std::free(reply);
    return result;
}

std::optional<QRect> topLevelAt(xcb_connection_t* connection, QPoint point) {
    if (!connection) return std::nullopt;
    // The default screen's root: the one DISPLAY names after its dot.
    const std::string selection = screenSelection("");
    int number = std::atoi(selection.c_str());
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screens.rem > 0 && number > 0; --number) xcb_screen_next(&screens);
    if (screens.rem == 0) return std::nullopt;
    const xcb_window_t root = screens.data->root;
    auto* found = xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, root, root,
                                  static_cast<int16_t>(std::clamp(point.x(), -32768, 32767)),
                                  static_cast<int16_t>(std::clamp(point.y(), -32768, 32767))),
        nullptr);
    if (!found) return std::nullopt;
    const xcb_window_t child = found->child;
    std::free(found);
    if (child == XCB_WINDOW_NONE) return std::nullopt;
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr);
    if (!geometry) return std::nullopt;
    // A child of the root: its place is in the root's coordinates already.
    const QRect rect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                     geometry->height + 2 * geometry->border_width);
    std::free(geometry);
    return rect;
}

}  // namespace kestrune::x11
