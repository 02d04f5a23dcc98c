#pragma once
// Whether a desktop's panel is light or dark, read from what that desktop keeps: the GTK theme's name
// (MATE's and LXDE's panels are GTK, and tell it through XSETTINGS), LXQt's theme (its panel's style
// sheet), Plasma's (its panel style and colour scheme) and waybar's style sheet. None of these hosts tells
// its tray items the panel's colours, so without them a light picture is left to its outline on a light
// panel.
#include <QByteArrayView>
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrune {
enum class ColorScheme;  // desktop_color_scheme.h
}

namespace kestrune::panel_themes {

// The desktops whose panels are read here, from XDG_CURRENT_DESKTOP (a colon-separated list).
enum class Desktop { other, gtkPanel, lxqt, plasma };
Desktop desktopFrom(const QString& currentDesktop);

// Dark ink reads better from a luminance of about 0.18 up, light ink below it.
ColorScheme schemeOf(const QColor& background);

// A GTK theme by its name: "-dark" at its end (or GTK's ":dark" variant) or one of the dark themes that
// do not say so in their names is dark; any other is light, as GTK's default is.
ColorScheme gtkThemeScheme(const QString& name);

// A string setting from an XSETTINGS manager's `_XSETTINGS_SETTINGS` property; none where it is not
// there or the data is malformed (it comes from another program).
std::optional<QString> xsettingsString(QByteArrayView data, QByteArrayView name);

// A value from an INI-style file's text (LXQt's and KDE's configuration): `key` in `[section]`, a KDE
// flag such as `[$i]` after the key allowed; the last one wins, as in both readers.
std::optional<QString> iniValue(const QString& text, const QString& section, const QString& key);

// A colour as a Qt style sheet writes it: a name or #hex, rgb()/rgba() (alpha 0..255 or a percentage),
// or a qlineargradient (its stops averaged). `palette(...)` and anything else is none.
std::optional<QColor> styleSheetColor(const QString& value);

// The background of LXQt's panel from its theme's `lxqt-panel.qss`; none where it is a picture, the
// palette or too transparent to say (over a wallpaper it could be anything).
std::optional<ColorScheme> lxqtPanelScheme(const QString& styleSheet);

// Plasma's panel from `plasmarc` (its panel style) and `kdeglobals` (the colour scheme the default style
// follows); either may be empty (not written yet: Plasma's defaults). None for a style not known here.
std::optional<ColorScheme> plasmaPanelScheme(const QString& plasmarc, const QString& kdeglobals);

// The colour behind waybar's tray from its GTK style sheet: the last `#tray` rule's background, else the
// bar's (`window#waybar`); none where it is a named colour, a picture or mostly transparent. CSS gives
// alpha as 0..1.
std::optional<QColor> waybarTrayColor(const QString& styleSheet);

// Where the XDG folders are; the environment's by default.
struct Folders {
    QString configHome;
    QStringList configDirs;
    QString dataHome;
    QStringList dataDirs;
    static Folders fromEnvironment();
};

// The same, read from the files in those folders. LXQt's settings fall back to the packaged defaults in
// `<data dir>/lxqt`, as LXQt's own session does.
std::optional<ColorScheme> lxqtScheme(const Folders& folders);
std::optional<ColorScheme> plasmaScheme(const Folders& folders);
// waybar's style sheet where waybar looks for it first: the user's, else the system's.
std::optional<QColor> waybarColor(const Folders& folders);

}  // namespace kestrune::panel_themes
