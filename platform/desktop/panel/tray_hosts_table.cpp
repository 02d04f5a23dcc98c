#include "platform/desktop/panel/tray_hosts_table.h"

#include <QRegularExpression>
#include <array>

#include "platform/desktop/panel/panel_sheets.h"
#include "platform/desktop/panel/x11_panel_readers.h"
#include "platform/desktop/panel/xfce_panel_reader.h"

namespace kestrune {

namespace {

struct Match {
    const char* program;  // the process name, or a pattern for it
    bool pattern;
    TrayHostRow row;
};

// Measured on each desktop: Xfce's, LXQt's and Plasma's (whose watcher runs in kded5) trays fit each
// picture into a square; GNOME's extension and MATE's notification area show the label in their own
// text beside the picture; waybar keeps the picture's width.
const std::array<Match, 7> rows{{
    {"xfce4-panel", false, {"Xfce", TrayShape::square, PanelKind::xfce}},
    // Xfce runs its status tray as a plugin process named for its panel and place ("panel-2-systray").
    {"^panel-\\d+-systray$", true, {"Xfce", TrayShape::square, PanelKind::xfce}},
    {"lxqt-panel", false, {"LXQt", TrayShape::square, PanelKind::lxqt}},
    {"kded5", false, {"Plasma", TrayShape::square, PanelKind::plasma}},
    {"gnome-shell", false, {"GNOME Shell", TrayShape::besideLabel, PanelKind::gnomeShell, false}},
    // MATE's notification area runs as its own applet; the kernel keeps 15 characters of its name.
    {"^notification-ar(ea-applet)?$", true, {"MATE", TrayShape::besideLabel, PanelKind::gtkTheme}},
    {"waybar", false, {"waybar", TrayShape::wide, PanelKind::waybar}},
}};

const TrayHostRow otherHost{"another host", TrayShape::wide, PanelKind::unknown};
const TrayHostRow xembedHost{"an XEmbed tray", TrayShape::xembed, PanelKind::xembed};

}  // namespace

const TrayHostRow& trayHostRow(const QString& program) {
    for (const Match& match : rows) {
        const QString name = QString::fromLatin1(match.program);
        if (match.pattern ? QRegularExpression(name).match(program).hasMatch() : program == name)
            return match.row;
    }
    return otherHost;
}

const TrayHostRow& xembedHostRow() {
    return xembedHost;
}

bool prefersX11(const std::function<std::optional<std::string>(const char*)>& environment) {
    auto value = [&](const char* name) { return environment(name).value_or(std::string()); };
    if (!value("QT_QPA_PLATFORM").empty() || value("WAYLAND_DISPLAY").empty() || value("DISPLAY").empty())
        return false;
    for (const QString& desktop :
         QString::fromStdString(value("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':')))
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::unique_ptr<PanelReader> makePanelReader(PanelKind kind, const PanelFolders& folders) {
    switch (kind) {
        case PanelKind::xfce:
            return std::make_unique<XfcePanelReader>(folders);
        case PanelKind::gtkTheme:
            return std::make_unique<GtkThemePanelReader>(folders);
        case PanelKind::lxqt:
            return std::make_unique<FilePanelReader>(
                [folders] { return panel_sheets::lxqt(folders); },
                QStringList{folders.configHome + QStringLiteral("/lxqt")});
        case PanelKind::plasma:
            return std::make_unique<FilePanelReader>([folders] { return panel_sheets::plasma(folders); },
                                                     QStringList{folders.configHome});
        case PanelKind::waybar:
            return std::make_unique<FilePanelReader>(
                [folders] { return panel_sheets::waybar(folders); },
                QStringList{folders.configHome + QStringLiteral("/waybar")});
        case PanelKind::gnomeShell:
            // The top bar is near black in GNOME's light and dark styles alike.
            return std::make_unique<FixedPanelReader>(QColor(0x00, 0x00, 0x00));
        case PanelKind::xembed:
            return std::make_unique<XEmbedPanelReader>();
        case PanelKind::unknown:
            break;
    }
    return std::make_unique<FixedPanelReader>(std::nullopt);
}

}  // namespace kestrune
