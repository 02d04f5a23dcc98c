/*
 * Checks how a panel's light or dark look is worked out from what each desktop leaves to read: a
 * GTK theme name, an XSETTINGS property, LXQt and waybar style sheets, Plasma's settings files.
 * Most tests hand text or bytes straight to a panel_themes function and compare the answer, where
 * nullopt means that the input does not settle it. The last test goes the whole way: it writes
 * files into a scratch folder, lets DesktopColorScheme find them, then replaces them and waits for
 * its changed signal.
 */
#include "platform/ui/panel_themes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <filesystem>
#include <string>

#include "platform/ui/desktop_color_scheme.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

using panel_themes::Desktop;

TEST(PanelThemes, DesktopsAndGtkThemeNames) {
    EXPECT_EQ(panel_themes::desktopFrom("MATE"), Desktop::gtkPanel);
    EXPECT_EQ(panel_themes::desktopFrom("XFCE"), Desktop::gtkPanel);
    EXPECT_EQ(panel_themes::desktopFrom("LXQt"), Desktop::lxqt);
    EXPECT_EQ(panel_themes::desktopFrom("KDE"), Desktop::plasma);
    // The name can be a list parted by colons. GNOME and the desktops built on it get no panel
    // rules of their own, and neither does an empty name.
    EXPECT_EQ(panel_themes::desktopFrom("ubuntu:GNOME"), Desktop::other);
    EXPECT_EQ(panel_themes::desktopFrom("Budgie:GNOME"), Desktop::other);
    EXPECT_EQ(panel_themes::desktopFrom(""), Desktop::other);

    EXPECT_EQ(panel_themes::gtkThemeScheme("Menta"), ColorScheme::light);
    EXPECT_EQ(panel_themes::gtkThemeScheme("Adwaita"), ColorScheme::light);
    // A dark variant is told by its ending, after a hyphen or a colon and in either case.
    // BlackMATE has no such ending and still has to come out dark.
    EXPECT_EQ(panel_themes::gtkThemeScheme("Adwaita-dark"), ColorScheme::dark);
    EXPECT_EQ(panel_themes::gtkThemeScheme("Arc-Dark"), ColorScheme::dark);
    EXPECT_EQ(panel_themes::gtkThemeScheme("Adwaita:dark"), ColorScheme::dark);
    EXPECT_EQ(panel_themes::gtkThemeScheme("BlackMATE"), ColorScheme::dark);
    EXPECT_EQ(panel_themes::gtkThemeScheme("Darkroom"), ColorScheme::light);  // not "-dark"
}

// An XSETTINGS property as a manager writes it, in either byte order.
struct XSettings {
    // The byte order is fixed at construction, because card() writes numbers straight into bytes
    // and nothing reorders them later.
    explicit XSettings(bool big = false) : bigEndian(big) {}
    bool bigEndian;
    std::string bytes;
    int count = 0;

    // Appends the low `size` bytes of a number in the chosen order. 400 is 0x0190, so with size 4
    // it becomes 90 01 00 00 in little endian and 00 00 01 90 in big endian.
    void card(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    }
    // Fills up to a multiple of four, counted from the start of the records. That is also right in
    // the finished property, since the 12 bytes data() puts in front are themselves a multiple of
    // four.
    void pad() {
        while (bytes.size() % 4) bytes.push_back('\0');
    }
    // Starts a record: type in one byte, one unused byte, the name's length in two, the padded
    // name, then a serial. The length is that of the name without its padding, so a reader has to
    // round it up to find the serial. The value must follow at once, and counting here keeps
    // data()'s total in step with the records.
    void header(int type, const std::string& name) {
        ++count;
        card(static_cast<std::uint32_t>(type), 1);
        bytes.push_back('\0');
        card(static_cast<std::uint32_t>(name.size()), 2);
        bytes += name;
        pad();
        card(7, 4);  // the serial of its last change
    }
    XSettings& integer(const std::string& name, std::uint32_t value) {
        header(0, name);
        card(value, 4);
        return *this;
    }
    // The length written is again the unpadded one: "Menta" is stored as 5 but takes up 8 bytes.
    XSettings& string(const std::string& name, const std::string& value) {
        header(1, name);
        card(static_cast<std::uint32_t>(value.size()), 4);
        bytes += value;
        pad();
        return *this;
    }
    // Four channels of two bytes make 8, so the record ends aligned without pad().
    XSettings& color(const std::string& name) {
        header(2, name);
        for (int i = 0; i < 4; ++i) card(0x8000, 2);
        return *this;
    }
    // Puts the 12-byte head before the records: the byte order mark, three unused bytes, a serial
    // and the number of records. It changes nothing in the object, so more settings can be added
    // and data() called again.
    QByteArray data() const {
        std::string all;
        all.push_back(bigEndian ? '\1' : '\0');
        all.append(3, '\0');
        // A second XSettings serves as a plain byte writer here. It needs the same byte order, and
        // the count written is this object's, not its own.
        XSettings head{bigEndian};
        head.card(3, 4);  // the serial
        head.card(static_cast<std::uint32_t>(count), 4);
        return QByteArray::fromStdString(all + head.bytes + bytes);
    }
};

TEST(PanelThemes, ThemeNameFromXSettings) {
    for (const bool bigEndian : {false, true}) {
        // An integer, a colour and another string stand before the theme's name, so the reader
        // must step over a value of each type correctly to reach it. The icon theme after it shows
        // that the search does not stop at the first string.
        XSettings settings{bigEndian};
        settings.integer("Net/DoubleClickTime", 400)
            .color("Gtk/ColorScheme")
            .string("Gtk/FontName", "Sans 10")
            .string("Net/ThemeName", "BlackMATE")
            .string("Net/IconThemeName", "mate");
        const QByteArray data = settings.data();
        EXPECT_EQ(panel_themes::xsettingsString(data, "Net/ThemeName"), QStringLiteral("BlackMATE"))
            << bigEndian;
        EXPECT_EQ(panel_themes::xsettingsString(data, "Net/IconThemeName"), QStringLiteral("mate"));
        EXPECT_EQ(panel_themes::xsettingsString(data, "Net/CursorThemeName"), std::nullopt);
        // Cut anywhere before the theme's value is complete, nothing is read past the end and nothing found.
        const qsizetype end = data.indexOf("BlackMATE") + 9;
        // `end` is just past the last letter of the value, so the longest cut tried still lacks
        // one byte of it. Shorter cuts fall inside the head, the earlier records, the name and the
        // length.
        for (qsizetype size = 0; size < end; ++size)
            EXPECT_EQ(panel_themes::xsettingsString(data.first(size), "Net/ThemeName"), std::nullopt) << size;
    }
    // Lengths that lead past the end, and a type the protocol has not.
    XSettings longValue;
    longValue.string("Net/ThemeName", "Menta");
    QByteArray hostile = longValue.data();
    // The offset is the head (12), the type and name length (4), the 13-letter name padded to 16,
    // and the serial (4), which makes 36. In little endian this is the low byte, so the length
    // goes from 5 to 255 while the whole property has 48 bytes.
    hostile[12 + 4 + 16 + 4] = '\xff';  // the value's length
    EXPECT_EQ(panel_themes::xsettingsString(hostile, "Net/ThemeName"), std::nullopt);
    XSettings unknownType;
    // Only the header is written, with no value. The size of an unknown type's value cannot be
    // known, so the reader has no way to find the next record and must give up, even though a good
    // theme name follows.
    unknownType.header(9, "Net/Other");
    unknownType.string("Net/ThemeName", "Menta");
    EXPECT_EQ(panel_themes::xsettingsString(unknownType.data(), "Net/ThemeName"), std::nullopt);
}

// The panel rules of LXQt's themes as Debian ships them, cut to what is read.
TEST(PanelThemes, LxqtPanelFromItsThemesStyleSheet) {
    struct Row {
        const char* theme;
        const char* sheet;
        std::optional<ColorScheme> scheme;
    };
    // The background may be a plain colour or a gradient with several stops. Half opaque is enough
    // to judge by, 20% is not. In the kvantum row `color: white` is the text's colour and must not
    // be taken for the background. What the sheet cannot settle, such as a palette role or a
    // picture, gives nullopt and not a guess.
    const Row rows[] = {
        {"Clearlooks (Debian's default)", "LXQtPanel #BackgroundWidget {\n    background-color: #edeceb;\n}",
         ColorScheme::light},
        {"Leech", "LXQtPanel #BackgroundWidget {\n    background-color: #000000;\n}", ColorScheme::dark},
        {"KDE-Plasma", "LXQtPanel #BackgroundWidget {\n    background: rgba(240, 240, 240, 100%);\n}",
         ColorScheme::light},
        {"dark, half transparent", "LXQtPanel #BackgroundWidget {\n    background: rgba(0, 0, 0, 50%);\n}",
         ColorScheme::dark},
        {"ambiance",
         "LXQtPanel #BackgroundWidget {\n    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
         "stop:0 "
         "#515048, stop:1 #3C3B37);\n}",
         ColorScheme::dark},
        {"light",
         "LXQtPanel #BackgroundWidget {\n    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
         "stop:0 "
         "#EFEFEF, stop:0.25 #e9e9e9, stop:0.5 #dfdfdf, stop:0.75 #d7d7d7, stop:1 #c0c0c0);\n}",
         ColorScheme::light},
        {"kvantum",
         "LXQtPanel #BackgroundWidget {\n    color: white;\n    background-color: qlineargradient(x1:0, "
         "y1:0, "
         "x2:0, y2:1, stop:0 rgba(80, 80, 80, 80%), stop:0.11 rgba(60, 60, 60, 80%), stop:1 rgba(0, 0, 0, "
         "72%));\n}",
         ColorScheme::dark},
        {"frost: the palette", "LXQtPanel #BackgroundWidget {\n    background: palette(text);\n}",
         std::nullopt},
        {"nearly transparent", "LXQtPanel #BackgroundWidget { background: rgba(255, 255, 255, 20%); }",
         std::nullopt},
        {"a picture", "LXQtPanel #BackgroundWidget { border-image: url(panel.svg); }", std::nullopt},
        {"only an edge's rule", "LXQtPanel[position=\"Top\"] #BackgroundWidget { background: #000; }",
         std::nullopt},
        {"no colour", "LXQtPanel #BackgroundWidget { background: ; }", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(panel_themes::lxqtPanelScheme(QString::fromUtf8(row.sheet)), row.scheme) << row.theme;
}

TEST(PanelThemes, PlasmaPanelFromItsStyleAndColourScheme) {
    // The two schemes hold their groups in opposite order, so the result cannot depend on which
    // comes first.
    const QString breezeDark =
        "[Colors:Window]\nBackgroundNormal=32,35,38\n\n[General]\nColorScheme=BreezeDark\n";
    const QString breezeLight =
        "[General]\nColorScheme=BreezeLight\n[Colors:Window]\nBackgroundNormal=239,240,241\n";
    struct Row {
        const char* what;
        QString plasmarc, kdeglobals;
        std::optional<ColorScheme> scheme;
    };
    // The panel's style is looked at first: breeze-dark is dark whatever the colour scheme, and an
    // unknown style such as Sweet gives nullopt even beside a dark scheme. Only the default style
    // follows kdeglobals, by the window background or, without one, by the scheme's name. With
    // neither, it is light.
    const Row rows[] = {
        {"nothing written yet: Breeze light", "", "", ColorScheme::light},
        {"the default style on a dark scheme", "", breezeDark, ColorScheme::dark},
        {"the default style named, light scheme", "[Theme]\nname=default\n", breezeLight, ColorScheme::light},
        {"Breeze Dark's panel on a light scheme (Twilight)", "[Theme]\nname=breeze-dark\n", breezeLight,
         ColorScheme::dark},
        {"a scheme named only", "", "[General]\nColorScheme=BreezeDark\n", ColorScheme::dark},
        {"a key with KDE's flags", "", "[Colors:Window]\nBackgroundNormal[$i]=20,20,20\n", ColorScheme::dark},
        {"a colour in #hex", "", "[Colors:Window]\nBackgroundNormal=#fafafa\n", ColorScheme::light},
        {"the colour in another group does not count", "", "[Colors:View]\nBackgroundNormal=20,20,20\n",
         ColorScheme::light},
        {"a style from elsewhere", "[Theme]\nname=Sweet\n", breezeDark, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(panel_themes::plasmaPanelScheme(row.plasmarc, row.kdeglobals), row.scheme) << row.what;
}

// waybar's default style sheet, cut down (its comments hold rules that do not count), and the forms a
// user's own takes.
TEST(PanelThemes, WaybarsTrayBoxFromItsStyleSheet) {
    // The rule shared with #mode and #mpd sets no background, and the one for .needs-attention is
    // about a child of the tray, so neither may replace the blue of the plain #tray rule.
    const QString defaults =
        "* { font-size: 13px; }\n"
        "window#waybar {\n    background-color: rgba(43, 48, 59, 0.5);\n    transition-property: "
        "background-color;\n}\n"
        "/*\nwindow#waybar.solo {\n    background-color: #FFFFFF;\n}\n*/\n"
        "#tray,\n#mode,\n#mpd {\n    padding: 0 10px;\n    color: #ffffff;\n}\n"
        "#tray {\n    background-color: #2980b9;\n}\n"
        "#tray > .passive {\n    -gtk-icon-effect: dim;\n}\n"
        "#tray > .needs-attention {\n    background-color: #eb4d4b;\n}\n";
    struct Row {
        const char* what;
        QString sheet;
        std::optional<QColor> color;
    };
    // The translucent row expects what black at half opacity gives over a middle grey: 0.5 × 0 +
    // 0.5 × 0.5 = 0.25 for each channel. The tray's own background is preferred to the bar's, but
    // a tray colour that is too transparent or only named gives nullopt.
    const Row rows[] = {
        {"waybar's own", defaults, QColor(0x29, 0x80, 0xb9)},
        {"a later rule wins", defaults + "#tray { background: #101010; }", QColor(0x10, 0x10, 0x10)},
        {"the bar's where the tray has none", "window#waybar { background: rgb(250, 250, 250); }",
         QColor(250, 250, 250)},
        {"a translucent bar over what is behind it",
         "window#waybar { background-color: rgba(0, 0, 0, 0.5); }", QColor::fromRgbF(0.25f, 0.25f, 0.25f)},
        {"mostly transparent", "#tray { background-color: rgba(255, 255, 255, 0.2); }", std::nullopt},
        {"a GTK colour name", "@define-color bg #000;\n#tray { background-color: @bg; }", std::nullopt},
        {"commented out", "/* #tray { background-color: #000; } */", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto color = panel_themes::waybarTrayColor(row.sheet);
        // This has to stop the test on a mismatch, because the comparison below reads both
        // optionals after checking just one.
        ASSERT_EQ(color.has_value(), row.color.has_value()) << row.what;
        if (color) {
            // rgb() compares 8-bit channels without alpha, so finer rounding inside QColor does
            // not matter.
            EXPECT_EQ(color->rgb(), row.color->rgb()) << row.what;
        }
    }
}

// An ASSERT in here leaves this helper only; the calling test records the failure and carries on.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // Replaced whole, as the desktops' own settings writers do.
    QSaveFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QSaveFile writes to a temporary file and renames it over the target on commit. The path then
    // names a new file, so a watch on the old one is not enough to follow later changes.
    file.write(text.data(), static_cast<qint64>(text.size()));
    ASSERT_TRUE(file.commit());
}

// The files found through the XDG folders, the user's over the packaged defaults, and followed as the
// desktop replaces them.
TEST(PanelThemes, DesktopsSettingsFilesReadAndFollowed) {
    test::guiApp();
    test::ScratchDir scratch;
    panel_themes::Folders folders{QString::fromStdString((scratch / "config").string()),
                                  {QString::fromStdString((scratch / "etc").string())},
                                  QString::fromStdString((scratch / "data").string()),
                                  {QString::fromStdString((scratch / "usr").string())}};
    write(scratch / "usr/lxqt/lxqt.conf", "[General]\ntheme=Clearlooks\n");
    write(scratch / "usr/lxqt/themes/Clearlooks/lxqt-panel.qss",
          "LXQtPanel #BackgroundWidget { background: #edeceb; }");
    write(scratch / "usr/lxqt/themes/dark/lxqt-panel.qss",
          "LXQtPanel #BackgroundWidget { background: #101010; }");
    // This sheet lies outside the themes folder and is a valid dark one. If a theme's name could
    // lead to it, the answer would be dark, which sets it apart from the nullopt expected below.
    write(scratch / "secret/lxqt-panel.qss", "LXQtPanel #BackgroundWidget { background: #101010; }");
    // The user's folder exists before the scheme object is made, but its lxqt folder does not. The
    // first change therefore has to be noticed although there was no user's file to watch.
    std::filesystem::create_directories(scratch / "config");

    DesktopColorScheme lxqt("LXQt", folders);
    EXPECT_EQ(lxqt.scheme(), ColorScheme::light);  // the packaged default
    // The spy is made after the first reading, so it sees changes alone. Notices of a changed file
    // arrive through the event loop, which runs inside wait(), so writing before waiting loses
    // nothing.
    QSignalSpy changed(&lxqt, &DesktopColorScheme::changed);
    write(scratch / "config/lxqt/lxqt.conf", "[General]\ntheme=dark\nicon_theme=breeze\n");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(lxqt.scheme(), ColorScheme::dark);
    // A theme's name never leads out of the themes folder.
    write(scratch / "config/lxqt/lxqt.conf", "[General]\ntheme=../../../secret\n");
    // From usr/lxqt/themes, three steps up and then "secret" is the folder written above. The
    // change is still signalled, because the scheme goes from dark to unknown.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(lxqt.scheme(), std::nullopt);

    write(scratch / "etc/kdeglobals", "[General]\nColorScheme=BreezeDark\n");
    DesktopColorScheme plasma("KDE", folders);
    EXPECT_EQ(plasma.scheme(), ColorScheme::dark);
    QSignalSpy plasmaChanged(&plasma, &DesktopColorScheme::changed);
    // The user's kdeglobals now stands over the one in etc, which stays in place and still says
    // dark.
    write(scratch / "config/kdeglobals", "[General]\nColorScheme=BreezeLight\n");
    ASSERT_TRUE(plasmaChanged.wait(5000));
    EXPECT_EQ(plasma.scheme(), ColorScheme::light);

    // Another desktop's files say nothing of this one's panel.
    DesktopColorScheme gnome("GNOME", folders);
    EXPECT_EQ(gnome.scheme(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
