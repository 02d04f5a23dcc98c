/*
 * Works out the colour behind the tray for waybar, LXQt, Plasma and panels drawn by a GTK theme.
 * The functions that take PanelFolders locate and read the files; waybarTray, lxqtPanel,
 * plasmaPanel and gtkThemePanel decide from text or entries alone and touch no files. Style sheet
 * values go through style_colors: the background is picked as text, parsed with the names known
 * for that sheet, then flattened to an opaque colour. xsettingsString stands apart and walks a
 * binary property to find one string.
 */
#include "platform/desktop/panel/panel_sheets.h"

#include <QFileInfo>
#include <array>
#include <cstdint>

#include "platform/desktop/panel/style_colors.h"

namespace kestrune::panel_sheets {

using style_colors::Dialect;

// The tray's own background is preferred to the bar's. Once it is found it decides: if it cannot
// be parsed or is mostly transparent, the answer is nothing and the bar's colour is not tried.
std::optional<QColor> waybarTray(const QString& styleSheet) {
    const auto value =
        style_colors::background(styleSheet, {QStringLiteral("#tray"), QStringLiteral("window#waybar")});
    if (!value) return std::nullopt;
    return style_colors::overMidGrey(
        style_colors::parse(*value, Dialect::gtkCss, style_colors::definedColors(styleSheet)));
}

std::optional<QColor> waybar(const PanelFolders& folders) {
    for (const QString& file : folders.configFiles(QStringLiteral("waybar/style.css"))) {
        const QFileInfo info(file);
        const QString sheet = panel_files::sheetWithImports(info.path(), info.fileName());
        // The first sheet with any text decides, even when it yields no colour; sheets in later
        // folders are not consulted.
        if (!sheet.isEmpty()) return waybarTray(sheet);
    }
    return std::nullopt;
}

std::optional<QColor> lxqtPanel(const QString& styleSheet, const SettingsCodec::Entries& lxqtConf) {
    // Qt's own palette where LXQt's names none of its colours.
    style_colors::Names palette{{QStringLiteral("palette(window)"), QColor(0xef, 0xef, 0xef)},
                                {QStringLiteral("palette(base)"), QColor(Qt::white)},
                                {QStringLiteral("palette(highlight)"), QColor(0x30, 0x8c, 0xc6)},
                                {QStringLiteral("palette(button)"), QColor(0xef, 0xef, 0xef)},
                                {QStringLiteral("palette(dark)"), QColor(0xa0, 0xa0, 0xa0)}};
    for (const char* role : {"window", "base", "highlight", "button", "dark"}) {
        // The key is built from the role, so "window" reads "Palette/window_color" and fills
        // "palette(window)", the form in which the style sheet asks for it.
        const auto written =
            panel_files::value(lxqtConf, QStringLiteral("Palette/%1_color").arg(QLatin1String(role)));
        // A colour that is missing or does not parse leaves Qt's default for that role in place.
        if (const auto color = written ? style_colors::parse(*written, Dialect::qtStyleSheet) : std::nullopt)
            palette.insert(QStringLiteral("palette(%1)").arg(QLatin1String(role)), *color);
    }
    const auto value = style_colors::background(styleSheet, {QStringLiteral("LXQtPanel #BackgroundWidget")});
    if (!value) return std::nullopt;
    return style_colors::overMidGrey(style_colors::parse(*value, Dialect::qtStyleSheet, palette));
}

std::optional<QColor> lxqt(const PanelFolders& folders) {
    QStringList configs = folders.configFiles(QStringLiteral("lxqt/lxqt.conf"));
    // Appended last, the data folders have the lowest precedence when keyFiles merges the list.
    configs << folders.dataFiles(QStringLiteral("lxqt/lxqt.conf"));
    const SettingsCodec::Entries conf = panel_files::keyFiles(configs);
    const QString theme = panel_files::value(conf, QStringLiteral("theme")).value_or(QString());
    // A theme is a folder's name; anything that would lead out of the themes folder is no theme.
    if (theme.isEmpty() || theme.contains(QLatin1Char('/')) || theme.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString sheet =
        panel_files::firstText(folders.dataFiles(QStringLiteral("lxqt/themes/%1/lxqt-panel.qss").arg(theme)));
    if (sheet.isEmpty()) return std::nullopt;
    return lxqtPanel(sheet, conf);
}

std::optional<QColor> plasmaPanel(const SettingsCodec::Entries& plasmarc,
                                  const SettingsCodec::Entries& kdeglobals) {
    // No name written means the default style. A style other than the three handled here has
    // unknown colours and gives nothing.
    const QString style =
        panel_files::value(plasmarc, QStringLiteral("Theme/name")).value_or(QStringLiteral("default"));
    // Breeze's own two panel styles, whatever the colour scheme.
    if (style == QLatin1String("breeze-dark")) return QColor(0x31, 0x36, 0x3b);
    if (style == QLatin1String("breeze-light")) return QColor(0xef, 0xf0, 0xf1);
    if (style != QLatin1String("default")) return std::nullopt;
    // Breeze, the default style, draws the panel in the colour scheme's window colours.
    if (const auto window =
            panel_files::value(kdeglobals, QStringLiteral("Colors:Window/BackgroundNormal"))) {
        // KDE writes colours as decimal parts: "49,54,59" becomes QColor(49, 54, 59). A fourth
        // part is accepted but not used.
        const auto parts = QStringView(*window).split(QLatin1Char(','));
        if (parts.size() == 3 || parts.size() == 4) {
            std::array<int, 3> rgb{};
            for (std::size_t i = 0; i < 3; ++i) {
                bool ok = false;
                // Numbers out of range are pulled in, 300 to 255, but a part that is no number at
                // all rejects the whole colour.
                rgb[i] = std::clamp(parts[qsizetype(i)].trimmed().toInt(&ok), 0, 255);
                if (!ok) return std::nullopt;
            }
            return QColor(rgb[0], rgb[1], rgb[2]);
        }
        // Any other number of parts is tried as a single colour, such as "#31363b".
        return style_colors::parse(*window, Dialect::qtStyleSheet);
    }
    // No colours written: Plasma's default scheme, or one whose colours are not copied in.
    const QString scheme =
        panel_files::value(kdeglobals, QStringLiteral("ColorScheme")).value_or(QStringLiteral("BreezeLight"));
    // Case is ignored so that "BreezeDark" counts as dark; with no scheme written, the name above
    // gives the light colour.
    return scheme.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? QColor(0x2a, 0x2e, 0x32)
                                                                       : QColor(0xef, 0xf0, 0xf1);
}

std::optional<QColor> plasma(const PanelFolders& folders) {
    return plasmaPanel(panel_files::keyFiles(folders.configFiles(QStringLiteral("plasmarc"))),
                       panel_files::keyFiles(folders.configFiles(QStringLiteral("kdeglobals"))));
}

std::optional<QColor> gtkThemePanel(const QString& sheet, const QStringList& selectors) {
    const style_colors::Names names = style_colors::definedColors(sheet);
    // Unlike in waybarTray, a panel rule that does not parse or is mostly transparent does not end
    // the search: the theme's window colour is tried next.
    if (const auto value = style_colors::background(sheet, selectors))
        if (auto color = style_colors::overMidGrey(style_colors::parse(*value, Dialect::gtkCss, names)))
            return color;
    // The first of the two names that the sheet defines decides, even if its colour turns out too
    // transparent to use.
    for (const char* name : {"theme_bg_color", "bg_color"})
        if (names.contains(QLatin1String(name)))
            return style_colors::overMidGrey(names.value(QLatin1String(name)));
    return std::nullopt;
}

// Unlike the other readers here, this one ends in a colour whatever the name: an empty or unknown
// theme gets the light one.
std::optional<QColor> gtkTheme(const PanelFolders& folders, const QString& name,
                               const QStringList& selectors) {
    QString theme = name.trimmed();
    const bool darkVariant = theme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive);
    // Takes off the five characters of ":dark", so "Adwaita:dark" is looked at as "Adwaita".
    if (darkVariant) theme.chop(5);
    // The sheet found by gtkThemeSheet is gtk.css, the theme's plain variant, so it would give the
    // wrong colour for a dark one.
    if (!darkVariant)
        if (const auto color = gtkThemePanel(panel_files::gtkThemeSheet(folders, theme), selectors))
            return color;
    // The last resort, for GTK's built-in themes and themes not installed: the name.
    static const std::array<QLatin1String, 3> darkByName{QLatin1String("BlackMATE"),
                                                         QLatin1String("HighContrastInverse"),
                                                         QLatin1String("ContrastHighInverse")};
    bool dark = darkVariant || theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive);
    for (const auto& known : darkByName) dark = dark || theme.compare(known, Qt::CaseInsensitive) == 0;
    // Adwaita's window colours, dark and light.
    return dark ? QColor(0x35, 0x35, 0x35) : QColor(0xf6, 0xf5, 0xf4);
}

// The settings differ in length and have no index, so each is stepped over by its own lengths
// until a string with the wanted name turns up. An integer or colour of that name is passed over.
// Each length is checked against the data before it is used.
std::optional<QString> xsettingsString(QByteArrayView data, QByteArrayView name) {
    // byte order, 3 unused, serial, the number of settings; then each setting, padded to 4 bytes.
    if (data.size() < 12) return std::nullopt;
    // The first byte is X11's byte order: 0 is least significant first, 1 most significant first.
    const bool bigEndian = data[0] != 0;
    // Reads an unsigned number of up to four bytes, most significant byte first into value, with
    // the index turned round for little-endian data. The bytes 05 00 are then read as 00, 05 and
    // give 5.
    auto card = [&](qsizetype at, int bytes) -> std::optional<std::uint32_t> {
        if (at < 0 || at + bytes > data.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | static_cast<std::uint8_t>(data[at + (bigEndian ? i : bytes - 1 - i)]);
        return value;
    };
    // Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
    auto padded = [](qsizetype length) { return (length + 3) & ~qsizetype(3); };
    const auto count = card(8, 4);
    if (!count) return std::nullopt;
    qsizetype at = 12;
    // The test against the size ends the walk when the stated count is larger than the data can
    // hold.
    for (std::uint32_t i = 0; i < *count && at < data.size(); ++i) {
        const auto type = card(at, 1);
        // The byte after the type is padding, so the name's length starts at the third byte and
        // the name itself at the fifth.
        const auto nameLength = card(at + 2, 2);
        if (!type || !nameLength) return std::nullopt;
        const qsizetype nameAt = at + 4;
        // Must come before the slice, which requires a range inside the data.
        if (nameAt + qsizetype(*nameLength) > data.size()) return std::nullopt;
        const QByteArrayView settingName = data.sliced(nameAt, *nameLength);
        // For "Net/ThemeName", 13 bytes long, in a setting at 12, the name starts at 16, its
        // padding ends at 32 and the value begins at 36.
        at = nameAt + padded(*nameLength) + 4;  // the name, then the serial of its last change
        if (*type == 0) {                       // an integer
            at += 4;
        } else if (*type == 1) {  // a string
            const auto length = card(at, 4);
            if (!length || at + 4 + qsizetype(*length) > data.size()) return std::nullopt;
            // The slice takes the length as stated; only the step to the next setting counts the
            // padding.
            if (settingName == name) return QString::fromUtf8(data.sliced(at + 4, *length));
            at += 4 + padded(*length);
        } else if (*type == 2) {  // a colour: four 16-bit components
            at += 8;
        } else {
            return std::nullopt;  // a type not in the protocol: the rest cannot be found
        }
    }
    return std::nullopt;
}

}  // namespace kestrune::panel_sheets
