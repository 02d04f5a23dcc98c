#pragma once
// Every tray host the item knows, one row each: told by the program that runs the StatusNotifierWatcher
// (its process name, the one way the host is told), how it shows the item's picture, and how its panel's
// colour is read. A new panel is its reader and one row.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/panel/panel_files.h"
#include "platform/desktop/panel/panel_reader.h"

namespace kestrune {

// How a host shows the picture: at its own width; fitted in a square; at its own width beside the host's
// own text of the label (the symbol alone says enough there); or fitted in a square in an XEmbed tray.
enum class TrayShape { wide, square, besideLabel, xembed };

enum class PanelKind { unknown, xfce, gtkTheme, lxqt, plasma, waybar, gnomeShell, xembed };

struct TrayHostRow {
    const char* name;
    TrayShape shape;
    PanelKind panel;
    // Whether a host that drops the item may leave it to the desktop's XEmbed tray: GNOME's extension
    // shows XEmbed icons as bare squares, and the drop-down as a window serves better there.
    bool xembedFallback = true;

    bool showsLabel() const { return shape == TrayShape::besideLabel; }
};

// The row of the host whose watcher runs in `program` (its process name, 15 characters as the kernel
// keeps it); a row for any other host (wide, nothing known of its panel).
const TrayHostRow& trayHostRow(const QString& program);
// The XEmbed tray's row.
const TrayHostRow& xembedHostRow();

// Whether the program should speak X11 (through XWayland) rather than Wayland in this session: GNOME
// Shell under Wayland lets no Wayland client place a window, so the drop-down would open wherever the
// shell puts a new window, far from the item; an X11 client's drop-down stands beside it. Only where
// the user has not chosen a platform and an X server is there.
bool prefersX11(const std::function<std::optional<std::string>(const char*)>& environment);

// The reader of the panel `kind`, reading the settings under `folders`.
std::unique_ptr<PanelReader> makePanelReader(PanelKind kind, const PanelFolders& folders);

}  // namespace kestrune
