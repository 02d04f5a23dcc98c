#pragma once
// Small questions to the X server of the application's display: who owns a selection of the default
// screen, and what a window's property holds. Each asks and waits for its answer; none without an X11
// display.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::x11 {

// The application's X connection; null on Wayland, offscreen or without an application.
xcb_connection_t* connection();
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name);
// `prefix` with the default screen's number ("_NET_SYSTEM_TRAY_S" becomes "_NET_SYSTEM_TRAY_S0").
std::string screenSelection(const std::string& prefix);
// The window that owns the selection now; XCB_WINDOW_NONE without one.
xcb_window_t selectionOwner(xcb_connection_t* connection, const std::string& selection);
// The property's value in bytes, at most `maxBytes`, with its format (8, 16 or 32); none when the window
// or property is not there or has another type.
struct Property {
    QByteArray data;
    int format = 0;
};
std::optional<Property> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                 xcb_atom_t type, std::uint32_t maxBytes);

// The rectangle of the top-level window that holds `point` on the default screen (a panel, a bar, a
// window's frame); none without an X11 display or where the point is on the bare root window.
std::optional<QRect> topLevelAt(xcb_connection_t* connection, QPoint point);

}  // namespace kestrune::x11
