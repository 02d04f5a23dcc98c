#pragma once
// The colour behind the tray item, read from what each panel keeps in files: waybar's style sheet, LXQt's
// theme and palette, Plasma's panel style and colour scheme, a GTK theme's sheet (MATE's and Xfce's
// panels are drawn in it). Each answers a colour or nothing; none guesses where its files say nothing.
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <optional>

#include "platform/desktop/panel/panel_files.h"

namespace kestrune::panel_sheets {

// waybar: the last `#tray` rule's background, else the bar's (`window#waybar`), its names from the
// sheet's `@define-color`s (imports followed); none where it is a picture or mostly transparent.
std::optional<QColor> waybarTray(const QString& styleSheet);
std::optional<QColor> waybar(const PanelFolders& folders);

// LXQt: the panel's background in its theme's `lxqt-panel.qss`, `palette(...)` taken from the palette
// in `lxqt.conf` (`[Palette]`, else Qt's own defaults, which LXQt's palette starts from).
std::optional<QColor> lxqtPanel(const QString& styleSheet, const SettingsCodec::Entries& lxqtConf);
// Its settings fall back to the packaged defaults in `<data dir>/lxqt`, as LXQt's own session does.
std::optional<QColor> lxqt(const PanelFolders& folders);

// Plasma: the panel style in `plasmarc`, and the colour scheme in `kdeglobals` the default style follows.
std::optional<QColor> plasmaPanel(const SettingsCodec::Entries& plasmarc,
                                  const SettingsCodec::Entries& kdeglobals);
std::optional<QColor> plasma(const PanelFolders& folders);

// A GTK theme's panel: its own rule for the panel (`selectors`, first found wins), else the theme's
// window background (`theme_bg_color`, `bg_color`).
std::optional<QColor> gtkThemePanel(const QString& sheet, const QStringList& selectors);
// The theme by its name: its sheet where it is installed, else the name's word ("-dark", GTK's ":dark"
// variant, a few dark themes that do not say so) as the last resort, standing for a typical colour.
std::optional<QColor> gtkTheme(const PanelFolders& folders, const QString& name,
                               const QStringList& selectors);

// A string setting from an XSETTINGS manager's `_XSETTINGS_SETTINGS` property; none where it is not
// there or the data is malformed (it comes from another program).
std::optional<QString> xsettingsString(QByteArrayView data, QByteArrayView name);

}  // namespace kestrune::panel_sheets
