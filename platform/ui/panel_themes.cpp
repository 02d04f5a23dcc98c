/*
 * Works out whether a panel is light or dark, or what colour lies behind the tray, from desktop
 * settings. The functions taking `Folders` find and read the files, then hand the text to parsers
 * that touch no disk and can be called with text alone. Colours found there are reduced to light
 * or dark by one luminance threshold. An empty result means the settings do not tell, which lets
 * the caller try its next source. No result is kept between calls, so a changed file shows at the
 * next call.
 */
#include "platform/ui/panel_themes.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/files/file_reader.h"
#include "platform/ui/colors.h"
#include "platform/ui/desktop_color_scheme.h"

namespace kestrune::panel_themes {

// Goes through the colon-separated list in order and stops at the first name it knows:
// "Other:MATE" gives gtkPanel, and "LXQt:KDE" gives lxqt. Case and surrounding spaces do not
// matter.
Desktop desktopFrom(const QString& currentDesktop) {
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString desktop = name.trimmed().toUpper();
        if (desktop == QLatin1String("MATE") || desktop == QLatin1String("LXDE") ||
            desktop == QLatin1String("XFCE"))
            return Desktop::gtkPanel;
        if (desktop == QLatin1String("LXQT")) return Desktop::lxqt;
        if (desktop == QLatin1String("KDE")) return Desktop::plasma;
    }
    return Desktop::other;
}

ColorScheme schemeOf(const QColor& background) {
    // At a luminance of 0.179 black and white text contrast equally: 1.05 / 0.229 and 0.229 / 0.05
    // are both about 4.6. Above it black reads better, so the background counts as light. Mid
    // grey, at about 0.21, is light.
    return relativeLuminance(background) > 0.179 ? ColorScheme::light : ColorScheme::dark;
}

ColorScheme gtkThemeScheme(const QString& name) {
    // Dark themes whose names do not end in "-dark": MATE's own dark theme and GNOME's inverse contrast.
    static const std::array<QLatin1String, 3> darkByName{QLatin1String("BlackMATE"),
                                                         QLatin1String("HighContrastInverse"),
                                                         QLatin1String("ContrastHighInverse")};
    // A name that matches nothing below counts as light, and so would an empty one; the caller has
    // to rule out an empty name first.
    const QString theme = name.trimmed();
    if (theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
        theme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive))
        return ColorScheme::dark;
    for (const auto& dark : darkByName)
        if (theme.compare(dark, Qt::CaseInsensitive) == 0) return ColorScheme::dark;
    return ColorScheme::light;
}

std::optional<QString> xsettingsString(QByteArrayView data, QByteArrayView name) {
    // byte order, 3 unused, serial, the number of settings; then each setting, padded to 4 bytes.
    if (data.size() < 12) return std::nullopt;
    // The first byte gives the byte order of every number after it, so it must be read before
    // `card` is used.
    const bool bigEndian = data[0] != 0;
    // Reads an unsigned number of `bytes` bytes, or nothing if it would run past the end. The most
    // significant byte goes in first: little-endian 34 12 is read from its second byte back,
    // giving 0x1234.
    auto card = [&](qsizetype at, int bytes) -> std::optional<std::uint32_t> {
        if (at < 0 || at + bytes > data.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = static_cast<std::uint8_t>(data[at + (bigEndian ? i : bytes - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    // Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16.
    auto padded = [](qsizetype length) { return (length + 3) & ~qsizetype(3); };
    const auto count = card(8, 4);
    if (!count) return std::nullopt;
    qsizetype at = 12;
    // The count comes from the data, so the end of the data bounds the loop as well. Each turn
    // moves `at` on by at least 8 bytes, so even a huge count ends.
    for (std::uint32_t i = 0; i < *count && at < data.size(); ++i) {
        const auto type = card(at, 1);
        const auto nameLength = card(at + 2, 2);
        if (!type || !nameLength) return std::nullopt;
        const qsizetype nameAt = at + 4;
        // `sliced` requires a range inside the data, so the length is checked before the name is
        // taken.
        if (nameAt + qsizetype(*nameLength) > data.size()) return std::nullopt;
        const QByteArrayView settingName = data.sliced(nameAt, *nameLength);
        // For "Net/ThemeName" as the first setting: the header ends at 12, the name starts at 16,
        // its 13 bytes take up 16, the serial is at 32 and the value at 36.
        at = nameAt + padded(*nameLength) + 4;  // the name, then the serial of its last change
        switch (*type) {
            case 0:  // an integer
                at += 4;
                break;
            case 1: {  // a string
                const auto length = card(at, 4);
                // The unpadded length is checked, so a last string without its padding is still
                // read; `at` then passes the end and the loop stops.
                if (!length || at + 4 + qsizetype(*length) > data.size()) return std::nullopt;
                if (settingName == name) return QString::fromUtf8(data.sliced(at + 4, *length));
                at += 4 + padded(*length);
                break;
            }
            case 2:  // a colour: four 16-bit components
                at += 8;
                break;
            default:
                return std::nullopt;  // a type not in the protocol: the rest cannot be found
        }
    }
    return std::nullopt;
}

// Returns the last value the key has in the section, not the first. `plasmaScheme` relies on this
// when it joins several files into one text.
std::optional<QString> iniValue(const QString& text, const QString& section, const QString& key) {
    std::optional<QString> found;
    bool inSection = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // A line of one character cannot both start with "[" and end with "]", so the length minus
        // 2 is never negative.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.sliced(1, line.size() - 2) == section;
            continue;
        }
        if (!inSection) continue;
        // Only the first "=" separates, so a value may contain more of them.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) continue;
        QStringView name = line.first(equals).trimmed();
        // KDE marks a key with flags in brackets after its name ("Name[$i]"); a language ("Name[de]") is
        // another key.
        if (name.endsWith(QLatin1Char(']'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('['));
            // "Name[$i]" is cut to "Name", while "Name[de]" keeps its bracket and so does not
            // match the key "Name". Requiring `open` above 0 keeps the name from becoming empty.
            if (open > 0 && name.sliced(open + 1).startsWith(QLatin1Char('$')))
                name = name.first(open).trimmed();
        }
        if (name == key) found = line.sliced(equals + 1).trimmed().toString();
    }
    return found;
}

namespace {

// A number in rgb()/rgba(), 0..255, or a share with "%".
std::optional<double> component(QStringView text, double full) {
    text = text.trimmed();
    const bool share = text.endsWith(QLatin1Char('%'));
    if (share) text.chop(1);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // With `full` at 255, "51" and "20%" both give 0.2, and "300" is held at 1.
    return std::clamp(share ? value / 100.0 : value / full, 0.0, 1.0);
}

// rgb(r, g, b) or rgba(r, g, b, a), the colours 0..255 and alpha out of `alphaFull` (Qt's style sheets
// take 255, CSS 1); none for anything else.
std::optional<QColor> rgbFunction(const QString& text, double alphaFull) {
    static const QRegularExpression rgb(QStringLiteral("^rgba?\\s*\\(([^)]*)\\)$"));
    const auto match = rgb.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto parts = QStringView(match.capturedView(1)).split(QLatin1Char(','));
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    // Alpha starts at 1, so a colour with three parts comes out opaque.
    std::array<double, 4> rgba{0, 0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Only the fourth part uses `alphaFull`: 51 out of 255 and 0.2 out of 1 are the same
        // alpha. A share with "%" ignores it.
        const auto part = component(parts[i], i == 3 ? alphaFull : 255.0);
        if (!part) return std::nullopt;
        rgba[static_cast<std::size_t>(i)] = *part;
    }
    return QColor::fromRgbF(float(rgba[0]), float(rgba[1]), float(rgba[2]), float(rgba[3]));
}

// A panel's colour as the eye meets it: what shows through a translucent panel is unknown, so a mid grey
// stands for it; none where the panel is mostly transparent.
std::optional<QColor> overMidGrey(const std::optional<QColor>& color) {
    // Under half opacity the unknown background would weigh more than the panel's own colour. This
    // also drops "transparent", which is a valid colour with alpha 0.
    if (!color || color->alphaF() < 0.5) return std::nullopt;
    const double alpha = color->alphaF();
    // Black at alpha 0.8 becomes 0.5 * 0.2 = 0.1 in each channel. The result is opaque, as
    // `schemeOf` needs, since luminance takes no account of alpha.
    auto over = [alpha](double c) { return float(c * alpha + 0.5 * (1.0 - alpha)); };
    return QColor::fromRgbF(over(color->redF()), over(color->greenF()), over(color->blueF()));
}

}  // namespace

std::optional<QColor> styleSheetColor(const QString& value) {
    const QString text = value.trimmed();
    static const QRegularExpression stop(
        QStringLiteral("stop\\s*:\\s*[0-9.]+\\s+(#[0-9a-fA-F]+|rgba?\\s*\\([^)]*\\)|[a-zA-Z]+)"));
    if (text.startsWith(QLatin1String("rgb"))) return rgbFunction(text, 255.0);
    if (text.startsWith(QLatin1String("qlineargradient"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("qradialgradient"), Qt::CaseInsensitive)) {
        // A gradient is reduced to the plain mean of its stops, whatever their positions: black
        // and white stops give mid grey.
        double sum[4] = {0, 0, 0, 0};
        int stops = 0;
        for (auto it = stop.globalMatch(text); it.hasNext();) {
            // A stop is captured as a hex value, an rgb form or a single word, none of which holds
            // stops of its own, so the recursion goes one level deep.
            const auto color = styleSheetColor(it.next().captured(1));
            // One unreadable stop discards the gradient, because a mean of the others could fall
            // on the wrong side of the threshold.
            if (!color) return std::nullopt;
            sum[0] += color->redF();
            sum[1] += color->greenF();
            sum[2] += color->blueF();
            sum[3] += color->alphaF();
            ++stops;
        }
        if (stops == 0) return std::nullopt;
        return QColor::fromRgbF(float(sum[0] / stops), float(sum[1] / stops), float(sum[2] / stops),
                                float(sum[3] / stops));
    }
    if (text.contains(QLatin1Char('('))) return std::nullopt;  // palette(...) and the like: not known here
    const QColor named = QColor::fromString(text);
    if (!named.isValid()) return std::nullopt;
    return named;
}

std::optional<ColorScheme> lxqtPanelScheme(const QString& styleSheet) {
    // The panel's own rule, not one for a single edge or a plugin's widgets.
    static const QRegularExpression rule(QStringLiteral("LXQtPanel\\s+#BackgroundWidget\\s*\\{([^}]*)\\}"));
    static const QRegularExpression background(
        QStringLiteral("(?:^|[;\\s])background(?:-color)?\\s*:\\s*([^;]+)"));
    // The background pattern wants a line start, a space or ";" before the word and a colon after
    // it, so "background-image" and "alternate-background-color" do not match.
    const auto match = rule.match(styleSheet);
    if (!match.hasMatch()) return std::nullopt;
    const auto value = background.match(match.captured(1));
    if (!value.hasMatch()) return std::nullopt;
    const auto color = overMidGrey(styleSheetColor(value.captured(1)));
    if (!color) return std::nullopt;
    return schemeOf(*color);
}

std::optional<ColorScheme> plasmaPanelScheme(const QString& plasmarc, const QString& kdeglobals) {
    // A missing name means the default style, which takes its colours from kdeglobals below. A
    // style not known here gives no answer, as its colours are not in these files.
    const QString style = iniValue(plasmarc, QStringLiteral("Theme"), QStringLiteral("name"))
                              .value_or(QStringLiteral("default"));
    if (style == QLatin1String("breeze-dark")) return ColorScheme::dark;
    if (style == QLatin1String("breeze-light")) return ColorScheme::light;
    if (style != QLatin1String("default")) return std::nullopt;
    // Breeze, the default style, draws the panel in the colour scheme's window colours.
    if (const auto window =
            iniValue(kdeglobals, QStringLiteral("Colors:Window"), QStringLiteral("BackgroundNormal"))) {
        // "35,38,41" has a luminance of about 0.019 and is dark. A fourth part is accepted but not
        // used.
        const auto parts = QStringView(*window).split(QLatin1Char(','));
        if (parts.size() == 3 || parts.size() == 4) {
            std::array<double, 3> rgb{};
            bool ok = true;
            for (std::size_t i = 0; i < 3 && ok; ++i) {
                const auto part = component(parts[qsizetype(i)], 255.0);
                ok = part.has_value();
                if (ok) rgb[i] = *part;
            }
            // If a part is no number, control falls through to the colour scheme's name.
            if (ok) return schemeOf(QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2])));
        } else if (const QColor color = QColor::fromString(*window); color.isValid()) {
            return schemeOf(color);
        }
    }
    // The last resort goes by the name alone: "BreezeDark" is dark, and no name at all counts as
    // light.
    const QString scheme = iniValue(kdeglobals, QStringLiteral("General"), QStringLiteral("ColorScheme"))
                               .value_or(QStringLiteral("BreezeLight"));
    return scheme.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? ColorScheme::dark
                                                                       : ColorScheme::light;
}

namespace {

// A colour as CSS writes it: a name or #hex, rgb() or rgba() with alpha 0..1.
std::optional<QColor> cssColor(const QString& value) {
    const QString text = value.trimmed();
    // CSS counts alpha from 0 to 1, where `styleSheetColor` takes 0 to 255; this is why the two
    // are kept apart.
    if (text.startsWith(QLatin1String("rgb"))) return rgbFunction(text, 1.0);
    // GTK's own forms (@name, alpha(), shade(), gradients) are not followed.
    if (text.contains(QLatin1Char('(')) || text.startsWith(QLatin1Char('@'))) return std::nullopt;
    const QColor named = QColor::fromString(text);
    if (!named.isValid()) return std::nullopt;
    return named;
}

}  // namespace

std::optional<QColor> waybarTrayColor(const QString& styleSheet) {
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    static const QRegularExpression background(
        QStringLiteral("(?:^|[;\\s])background(?:-color)?\\s*:\\s*([^;]+)"));
    QString sheet = styleSheet;
    // Comments go first, so that a rule or a brace inside one is not taken for a live rule.
    sheet.remove(comment);
    std::optional<QString> tray, bar;
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const auto match = it.next();
        const auto declaration = background.match(match.captured(2));
        // A rule that sets no background leaves the colour from an earlier rule standing.
        if (!declaration.hasMatch()) continue;
        // Each selector in a list is compared whole: "#clock, #tray" sets the tray's colour,
        // "#tray menu" does not.
        for (const QString& selector : match.captured(1).split(QLatin1Char(','))) {
            // Later rules win, as in the cascade; a rule for a state (".passive", ":hover") is not the box.
            if (selector.trimmed() == QLatin1String("#tray")) tray = declaration.captured(1);
            if (selector.trimmed() == QLatin1String("window#waybar")) bar = declaration.captured(1);
        }
    }
    // The tray's own colour goes before the bar's, whichever comes later in the sheet.
    const std::optional<QString> chosen = tray ? tray : bar;
    if (!chosen) return std::nullopt;
    // "!important" is taken off because the colour parser would reject the value with it; the
    // space left behind is trimmed there.
    return overMidGrey(cssColor(chosen->trimmed().remove(QStringLiteral("!important"))));
}

Folders Folders::fromEnvironment() {
    // An unset variable reads as empty, so unset and empty are treated alike below.
    auto variable = [](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); };
    auto list = [&](const char* name, const char* fallback) {
        // Empty entries are dropped before the test, so a value of just ":" also gets the
        // fallback.
        QStringList folders = variable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (folders.isEmpty()) folders = QString::fromLatin1(fallback).split(QLatin1Char(':'));
        return folders;
    };
    // Without HOME or the XDG variable a home folder stays empty, and readers must test for that,
    // or they would build paths from the root.
    const QString home = variable("HOME");
    Folders folders;
    folders.configHome = variable("XDG_CONFIG_HOME");
    if (folders.configHome.isEmpty() && !home.isEmpty())
        folders.configHome = home + QStringLiteral("/.config");
    folders.dataHome = variable("XDG_DATA_HOME");
    if (folders.dataHome.isEmpty() && !home.isEmpty())
        folders.dataHome = home + QStringLiteral("/.local/share");
    folders.configDirs = list("XDG_CONFIG_DIRS", "/etc/xdg");
    folders.dataDirs = list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return folders;
}

namespace {

QString readText(const QString& path) {
    if (path.isEmpty()) return {};
    const auto text = files::readFile(path.toStdString());
    // A file that cannot be read gives the same empty text as an empty one, so callers just move
    // on to the next folder.
    return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}

}  // namespace

std::optional<ColorScheme> lxqtScheme(const Folders& folders) {
    // The user's file comes first, then the system's; the search ends at the first that has the
    // key. An empty "theme=" also ends it, and then gives no answer.
    QStringList configs;
    if (!folders.configHome.isEmpty()) configs << folders.configHome + QStringLiteral("/lxqt/lxqt.conf");
    for (const QString& dir : folders.configDirs) configs << dir + QStringLiteral("/lxqt/lxqt.conf");
    for (const QString& dir : folders.dataDirs) configs << dir + QStringLiteral("/lxqt/lxqt.conf");
    std::optional<QString> theme;
    for (const QString& config : configs) {
        theme = iniValue(readText(config), QStringLiteral("General"), QStringLiteral("theme"));
        if (theme) break;
    }
    // A theme is a folder's name; anything that would lead out of the themes folder is no theme.
    if (!theme || theme->isEmpty() || theme->contains(QLatin1Char('/')) ||
        theme->startsWith(QLatin1Char('.')))
        return std::nullopt;
    QStringList dataFolders;
    if (!folders.dataHome.isEmpty()) dataFolders << folders.dataHome;
    dataFolders << folders.dataDirs;
    for (const QString& dir : dataFolders) {
        const QString sheet =
            readText(dir + QStringLiteral("/lxqt/themes/") + *theme + QStringLiteral("/lxqt-panel.qss"));
        // The first sheet with any text decides, even when it has no panel colour to give.
        if (!sheet.isEmpty()) return lxqtPanelScheme(sheet);
    }
    return std::nullopt;
}

std::optional<QColor> waybarColor(const Folders& folders) {
    QStringList sheets;
    if (!folders.configHome.isEmpty()) sheets << folders.configHome + QStringLiteral("/waybar/style.css");
    for (const QString& dir : folders.configDirs) sheets << dir + QStringLiteral("/waybar/style.css");
    for (const QString& sheet : sheets) {
        const QString text = readText(sheet);
        // The user's style sheet replaces the system's, as the two are not merged: the first with
        // any text is the only one parsed.
        if (!text.isEmpty()) return waybarTrayColor(text);
    }
    return std::nullopt;
}

std::optional<ColorScheme> plasmaScheme(const Folders& folders) {
    // KDE's settings cascade: the user's file over the system's; the first that has the key decides.
    auto cascade = [&](const QString& name) {
        // Files are joined from least to most important, because `iniValue` keeps the last value.
        // With configDirs A and B the order is B, A, then the user's file; a key the user has not
        // set keeps the system's value.
        QString text;
        for (auto it = folders.configDirs.crbegin(); it != folders.configDirs.crend(); ++it)
            text += readText(*it + QLatin1Char('/') + name) + QStringLiteral("\n[]\n");
        // Each file starts outside any section ("[]" above ends the last file's).
        if (!folders.configHome.isEmpty()) text += readText(folders.configHome + QLatin1Char('/') + name);
        return text;
    };
    return plasmaPanelScheme(cascade(QStringLiteral("plasmarc")), cascade(QStringLiteral("kdeglobals")));
}

}  // namespace kestrune::panel_themes
