// The panels' readers on their own files, each a table of what its desktop and its themes write: the
// colour behind the tray item, or nothing where the files do not say.
#include "platform/desktop/panel/panel_sheets.h"

#include <gtest/gtest.h>

#include <QSaveFile>
#include <QSignalSpy>
#include <filesystem>
#include <string>

#include "platform/desktop/panel/panel_reader.h"
#include "platform/desktop/panel/tray_hosts_table.h"
#include "platform/desktop/panel/xfce_panel_reader.h"
#include "platform/ui/colors.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

// Dark ink reads better from a luminance of about 0.18 up: what the tables below call light.
enum class Tone { dark, light };
std::optional<Tone> toneOf(const std::optional<QColor>& color) {
    if (!color) return std::nullopt;
    return relativeLuminance(*color) > 0.179 ? Tone::light : Tone::dark;
}

// Lets a row hold a settings file as plain text and still go through the same key file parser,
// with its groups and flagged keys.
SettingsCodec::Entries keys(const QString& text) {
    return panel_files::keyFile(text);
}

// An XSETTINGS property as a manager writes it, in either byte order.
struct XSettings {
    // The byte order has to be settled before the first setting is added, because card() encodes
    // each number at once.
    explicit XSettings(bool big = false) : bigEndian(big) {}
    bool bigEndian;
    // The encoded settings only. The 12 bytes that go before them are made in data(), when the
    // count is final.
    std::string bytes;
    int count = 0;

    // Writes the low `size` bytes of the value. 400 (0x190) in four bytes becomes 90 01 00 00 in
    // little endian and 00 00 01 90 in big endian. The size must not exceed 4, since a shift of 32
    // or more on a 32-bit value is undefined.
    void card(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    }
    // Fills up to a multiple of four counted from the start of `bytes`. That stays right in the
    // finished block because the part data() puts in front is 12 bytes long, itself a multiple of
    // four.
    void pad() {
        while (bytes.size() % 4) bytes.push_back('\0');
    }
    // The part each setting starts with, whatever its type: type, an unused byte, name length,
    // name, serial. The length counts the name without its padding, so "Net/ThemeName" is stored
    // as 13 but takes 16 bytes, and the whole part takes 4 + 16 + 4 = 24. The caller must add the
    // value that belongs to the type, or the next setting starts in the wrong place.
    void header(int type, const std::string& name) {
        ++count;
        card(static_cast<std::uint32_t>(type), 1);
        bytes.push_back('\0');
        card(static_cast<std::uint32_t>(name.size()), 2);
        bytes += name;
        pad();
        card(7, 4);  // the serial of its last change
    }
    // Four bytes of value, so no padding is needed. Returns the object itself so that settings can
    // be chained in the order they are to be stored.
    XSettings& integer(const std::string& name, std::uint32_t value) {
        header(0, name);
        card(value, 4);
        return *this;
    }
    // As with names, the stored length leaves the padding out: "Menta" has length 5 and takes 8
    // bytes after its length field.
    XSettings& string(const std::string& name, const std::string& value) {
        header(1, name);
        card(static_cast<std::uint32_t>(value.size()), 4);
        bytes += value;
        pad();
        return *this;
    }
    // Four channels of two bytes each, 8 bytes in all. The values do not matter to the tests, but
    // a reader has to skip exactly this much to find the setting that follows.
    XSettings& color(const std::string& name) {
        header(2, name);
        for (int i = 0; i < 4; ++i) card(0x8000, 2);
        return *this;
    }
    // Puts the byte order mark, three unused bytes, the serial and the number of settings before
    // the encoded settings. It changes nothing in the object, so more settings can be added and
    // data() called again.
    QByteArray data() const {
        std::string all;
        all.push_back(bigEndian ? '\1' : '\0');
        all.append(3, '\0');
        // A second writer used only for its card(), so that the serial and the count come out in
        // the same byte order as the settings. Its own count stays 0 and is not used.
        XSettings head{bigEndian};
        head.card(3, 4);  // the serial
        head.card(static_cast<std::uint32_t>(count), 4);
        return QByteArray::fromStdString(all + head.bytes + bytes);
    }
};

TEST(PanelSheets, ThemeNameFromXSettings) {
    for (const bool bigEndian : {false, true}) {
        XSettings settings{bigEndian};
        // An integer, a colour and a string stand before the theme's name, so the reader must step
        // over each kind by its own length to get there.
        settings.integer("Net/DoubleClickTime", 400)
            .color("Gtk/ColorScheme")
            .string("Gtk/FontName", "Sans 10")
            .string("Net/ThemeName", "BlackMATE")
            .string("Net/IconThemeName", "mate");
        const QByteArray data = settings.data();
        EXPECT_EQ(panel_sheets::xsettingsString(data, "Net/ThemeName"), QStringLiteral("BlackMATE"))
            << bigEndian;
        // A setting behind the one just asked for is found too, which needs the padding after
        // "BlackMATE" to be skipped: 9 letters take 12 bytes.
        EXPECT_EQ(panel_sheets::xsettingsString(data, "Net/IconThemeName"), QStringLiteral("mate"));
        // A name that is in no setting gives nothing, not an empty string.
        EXPECT_EQ(panel_sheets::xsettingsString(data, "Net/CursorThemeName"), std::nullopt);
        // Cut anywhere before the theme's value is complete, nothing is read past the end and nothing found.
        const qsizetype end = data.indexOf("BlackMATE") + 9;
        // The longest cut still lacks the final "E", so a reader that returned a shortened value
        // would fail here.
        for (qsizetype size = 0; size < end; ++size)
            EXPECT_EQ(panel_sheets::xsettingsString(data.first(size), "Net/ThemeName"), std::nullopt) << size;
    }
    // Lengths that lead past the end, and a type the protocol has not.
    XSettings longValue;
    longValue.string("Net/ThemeName", "Menta");
    QByteArray hostile = longValue.data();
    // 12 bytes of block header, 4 of type and name length, 16 of padded name and 4 of serial lead
    // to offset 36, the low byte of the little endian length. It turns 5 into 255, while the whole
    // block has only 48 bytes.
    hostile[12 + 4 + 16 + 4] = '\xff';  // the value's length
    EXPECT_EQ(panel_sheets::xsettingsString(hostile, "Net/ThemeName"), std::nullopt);
    XSettings unknownType;
    // A header with no value after it. How long a value is depends on its type, so behind an
    // unknown type the reader cannot tell where the next setting begins, and even the well-formed
    // theme name that follows must not be returned.
    unknownType.header(9, "Net/Other");
    unknownType.string("Net/ThemeName", "Menta");
    EXPECT_EQ(panel_sheets::xsettingsString(unknownType.data(), "Net/ThemeName"), std::nullopt);
}

// The panel rules of LXQt's themes as Debian ships them, cut to what is read, with the palettes LXQt keeps.
TEST(PanelSheets, LxqtPanelFromItsThemesStyleSheetAndPalette) {
    // Both colours are dark, so a row that checks the tone alone cannot tell which of them was
    // read. The exact comparison at the end of this test does.
    const QString ambiancePalette = "[Palette]\nwindow_color=#31302d\nbase_color=#3c3b37\n";
    struct Row {
        const char* theme;
        const char* sheet;
        QString conf;
        std::optional<Tone> tone;
    };
    // An empty conf stands for a user who has chosen no palette. The see-through rows mark both
    // sides of a limit: half opaque black still counts as dark, while white at 20% says nothing
    // because what lies behind it would decide. A rule for one edge only, a picture or an empty
    // value gives nothing rather than a guess.
    const Row rows[] = {
        {"Clearlooks (Debian's default)", "LXQtPanel #BackgroundWidget {\n    background-color: #edeceb;\n}",
         "", Tone::light},
        {"Leech", "LXQtPanel #BackgroundWidget {\n    background-color: #000000;\n}", "", Tone::dark},
        {"KDE-Plasma", "LXQtPanel #BackgroundWidget {\n    background: rgba(240, 240, 240, 100%);\n}", "",
         Tone::light},
        {"dark, half transparent", "LXQtPanel #BackgroundWidget {\n    background: rgba(0, 0, 0, 50%);\n}",
         "", Tone::dark},
        {"ambiance",
         "LXQtPanel #BackgroundWidget {\n    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
         "stop:0 "
         "#515048, stop:1 #3C3B37);\n}",
         "", Tone::dark},
        {"kvantum",
         "LXQtPanel #BackgroundWidget {\n    color: white;\n    background-color: qlineargradient(x1:0, "
         "y1:0, "
         "x2:0, y2:1, stop:0 rgba(80, 80, 80, 80%), stop:0.11 rgba(60, 60, 60, 80%), stop:1 rgba(0, 0, 0, "
         "72%));\n}",
         "", Tone::dark},
        // "system" draws the panel in the palette: Qt's own light one until the user picks another.
        {"system, no palette chosen", "LXQtPanel #BackgroundWidget {\n    background: palette(window);\n}",
         "", Tone::light},
        {"system with a dark palette", "LXQtPanel #BackgroundWidget {\n    background: palette(window);\n}",
         ambiancePalette, Tone::dark},
        {"a palette role not kept", "LXQtPanel #BackgroundWidget { background: palette(shadow); }", "",
         std::nullopt},
        {"nearly transparent", "LXQtPanel #BackgroundWidget { background: rgba(255, 255, 255, 20%); }", "",
         std::nullopt},
        {"a picture", "LXQtPanel #BackgroundWidget { border-image: url(panel.svg); }", "", std::nullopt},
        {"only an edge's rule", "LXQtPanel[position=\"Top\"] #BackgroundWidget { background: #000; }", "",
         std::nullopt},
        {"no colour", "LXQtPanel #BackgroundWidget { background: ; }", "", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(toneOf(panel_sheets::lxqtPanel(QString::fromUtf8(row.sheet), keys(row.conf))), row.tone)
            << row.theme;
    // Only #31302d passes here, so palette(window) has to take window_color and not base_color,
    // which is #3c3b37.
    EXPECT_EQ(panel_sheets::lxqtPanel("LXQtPanel #BackgroundWidget { background: palette(window); }",
                                      keys(ambiancePalette)),
              QColor(0x31, 0x30, 0x2d));
}

TEST(PanelSheets, PlasmaPanelFromItsStyleAndColourScheme) {
    // The two schemes write their groups in opposite order, so the colour must be found by its
    // group and not by its place. This one's 32,35,38 also differs from the #2a2e32 expected when
    // only the name BreezeDark is given, which shows whether the written colour or the name was
    // used.
    const QString breezeDark =
        "[Colors:Window]\nBackgroundNormal=32,35,38\n\n[General]\nColorScheme=BreezeDark\n";
    const QString breezeLight =
        "[General]\nColorScheme=BreezeLight\n[Colors:Window]\nBackgroundNormal=239,240,241\n";
    struct Row {
        const char* what;
        // The texts of the two files. An empty string stands for a file that says nothing.
        QString plasmarc, kdeglobals;
        std::optional<QColor> color;
    };
    // The style in plasmarc is asked first. The default style takes its colour from the scheme, a
    // known style such as breeze-dark brings its own whatever the scheme, and an unknown one gives
    // nothing even though a scheme's colour is there. Within the scheme a written Window colour is
    // used, then the scheme's name, then Breeze light.
    const Row rows[] = {
        {"nothing written yet: Breeze light", "", "", QColor(0xef, 0xf0, 0xf1)},
        {"the default style on a dark scheme", "", breezeDark, QColor(32, 35, 38)},
        {"the default style named, light scheme", "[Theme]\nname=default\n", breezeLight,
         QColor(239, 240, 241)},
        {"Breeze Dark's panel on a light scheme (Twilight)", "[Theme]\nname=breeze-dark\n", breezeLight,
         QColor(0x31, 0x36, 0x3b)},
        {"a scheme named only", "", "[General]\nColorScheme=BreezeDark\n", QColor(0x2a, 0x2e, 0x32)},
        {"a key with KDE's flags", "", "[Colors:Window]\nBackgroundNormal[$i]=20,20,20\n",
         QColor(20, 20, 20)},
        {"a colour in #hex", "", "[Colors:Window]\nBackgroundNormal=#fafafa\n", QColor(0xfa, 0xfa, 0xfa)},
        {"the colour in another group does not count", "", "[Colors:View]\nBackgroundNormal=20,20,20\n",
         QColor(0xef, 0xf0, 0xf1)},
        {"a style from elsewhere", "[Theme]\nname=Sweet\n", breezeDark, std::nullopt},
    };
    // Whole colours are compared here and not tones, since two sources can be equally dark and
    // still be the wrong one.
    for (const auto& row : rows)
        EXPECT_EQ(panel_sheets::plasmaPanel(keys(row.plasmarc), keys(row.kdeglobals)), row.color) << row.what;
}

// waybar's default style sheet, cut down (its comments hold rules that do not count), and the forms users'
// sheets take: colours named with @define-color (as the popular community palettes do) and GTK's functions.
TEST(PanelSheets, WaybarsTrayBoxFromItsStyleSheet) {
    // The first rule that names #tray sets only padding and text colour, so the background has to
    // come from the later one. The rules for the tray's children follow it, and their #eb4d4b must
    // not be taken for the tray's own colour.
    const QString defaults =
        "* { font-size: 13px; }\n"
        "window#waybar {\n    background-color: rgba(43, 48, 59, 0.5);\n}\n"
        "/*\nwindow#waybar.solo {\n    background-color: #FFFFFF;\n}\n*/\n"
        "#tray,\n#mode,\n#mpd {\n    padding: 0 10px;\n    color: #ffffff;\n}\n"
        "#tray {\n    background-color: #2980b9;\n}\n"
        "#tray > .passive {\n    -gtk-icon-effect: dim;\n}\n"
        "#tray > .needs-attention {\n    background-color: #eb4d4b;\n}\n";
    // This palette and the next define the same names with different values, so the same bar rules
    // can be put behind either one.
    const QString mocha =
        "@define-color base #1e1e2e;\n@define-color mantle #181825;\n@define-color text #cdd6f4;\n";
    const QString latte =
        "@define-color base #eff1f5;\n@define-color mantle #e6e9ef;\n@define-color text #4c4f69;\n";
    // The bar and the tray use different names, so the expected mantle colour shows that the
    // tray's own rule goes before the bar's.
    const QString bar =
        "window#waybar { background-color: @base; color: @text; }\n#tray { background: @mantle; }\n";
    struct Row {
        const char* what;
        QString sheet;
        std::optional<QColor> color;
    };
    // What shows through a translucent colour is taken as mid grey: black at 0.5 gives 0.5 * 0 +
    // 0.5 * 0.5 = 0.25 per channel, and alpha(@base, 0.9) adds 0.1 * 0.5 = 0.05 to 0.9 of the
    // colour. mix() at 0.25 goes a quarter of the way from black to white. The ten nested alpha()
    // calls are all opaque, so only their depth can be the reason that nothing comes back.
    const Row rows[] = {
        {"waybar's own", defaults, QColor(0x29, 0x80, 0xb9)},
        {"a later rule wins", defaults + "#tray { background: #101010; }", QColor(0x10, 0x10, 0x10)},
        {"the bar's where the tray has none", "window#waybar { background: rgb(250, 250, 250); }",
         QColor(250, 250, 250)},
        {"a translucent bar over what is behind it",
         "window#waybar { background-color: rgba(0, 0, 0, 0.5); }", QColor::fromRgbF(0.25f, 0.25f, 0.25f)},
        {"a dark palette's names", mocha + bar, QColor(0x18, 0x18, 0x25)},
        {"a light palette's names", latte + bar, QColor(0xe6, 0xe9, 0xef)},
        {"a name for a name", "@define-color a #202020;\n@define-color b @a;\n#tray { background: @b; }",
         QColor(0x20, 0x20, 0x20)},
        {"alpha() over the bar", mocha + "window#waybar { background: alpha(@base, 0.9); }",
         QColor::fromRgbF(0.9f * 0x1e / 255 + 0.05f, 0.9f * 0x1e / 255 + 0.05f, 0.9f * 0x2e / 255 + 0.05f)},
        {"mix()", "#tray { background-color: mix(#000000, #ffffff, 0.25); }",
         QColor::fromRgbF(0.25f, 0.25f, 0.25f)},
        {"shade() darker", "#tray { background-color: shade(#808080, 0.5); }", QColor(0x40, 0x40, 0x40)},
        {"CSS's #rrggbbaa", "#tray { background-color: #ffffffff; }", QColor(Qt::white)},
        {"an unknown name", "#tray { background-color: @nowhere; }", std::nullopt},
        {"mostly transparent", "#tray { background-color: rgba(255, 255, 255, 0.2); }", std::nullopt},
        {"transparent", "window#waybar { background: transparent; }", std::nullopt},
        {"a picture", "#tray { background: url(x.png); }", std::nullopt},
        {"commented out", "/* #tray { background-color: #000; } */", std::nullopt},
        {"names nested past any sheet's",
         "#tray { background: alpha(alpha(alpha(alpha(alpha(alpha(alpha(alpha("
         "alpha(alpha(#000, 1), 1), 1), 1), 1), 1), 1), 1), 1), 1); }",
         std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& row : rows) {
        // The presence check comes first and ends the test when it fails, because the lines after
        // it read row.color, which holds nothing in the rows that expect no colour.
        const auto color = panel_sheets::waybarTray(row.sheet);
        ASSERT_EQ(color.has_value(), row.color.has_value()) << row.what;
        if (color) {
            // One step of tolerance per channel, because a blended colour seldom falls on a whole
            // 8-bit value: 0.25 * 255 is 63.75.
            EXPECT_NEAR(color->red(), row.color->red(), 1) << row.what;
            EXPECT_NEAR(color->green(), row.color->green(), 1) << row.what;
            EXPECT_NEAR(color->blue(), row.color->blue(), 1) << row.what;
        }
    }
}

// GTK themes by their own colours: the panel's rule, else the window's, and the name only as the last resort.
TEST(PanelSheets, GtkThemesByTheirColours) {
    // The selectors that count as the panel's own rule. They are passed in, so the same theme
    // reading can serve other panels.
    const QStringList mate{".mate-panel-menu-bar", "PanelToplevel"};
    struct Row {
        const char* what;
        QString sheet;
        std::optional<QColor> color;
    };
    // Each row lacks what the one before it relied on: first a panel rule, then only the window's,
    // then just a defined colour name, and at last no colour at all.
    const Row rows[] = {
        {"the panel's own rule", "@define-color bg #d4d4d4;\n.mate-panel-menu-bar { background-color: @bg; }",
         QColor(0xd4, 0xd4, 0xd4)},
        {"a dark theme whose name says nothing (the window's colour)",
         "@define-color theme_bg_color #282a36;\nwindow { background: @theme_bg_color; }",
         QColor(0x28, 0x2a, 0x36)},
        {"older themes' bg_color", "@define-color bg_color #3c3c3c;", QColor(0x3c, 0x3c, 0x3c)},
        {"nothing of colours", "button { padding: 2px; }", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(panel_sheets::gtkThemePanel(row.sheet, mate), row.color) << row.what;

    test::ScratchDir scratch;
    // Only the user's data folder is set, so an installed theme can be found nowhere but in the
    // scratch folder.
    const PanelFolders folders{{}, {}, QString::fromStdString((scratch / "data").string()), {}};
    // QSaveFile does not create folders, so they must exist before either sheet is opened.
    std::filesystem::create_directories(scratch / "data/themes/Nightfall/gtk-3.0");
    QSaveFile sheet(QString::fromStdString((scratch / "data/themes/Nightfall/gtk-3.0/gtk.css").string()));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // The sheet holds no colour itself, so one can only come through an import. The second import
    // climbs out of the theme to the scratch folder's root, where this test writes nothing, and
    // must not spoil what the first one brings.
    sheet.write("@import url(\"colors.css\");\n@import url(\"../../../../secret.css\");\n");
    // QSaveFile writes to a temporary file, and nothing stands under the real name until commit().
    ASSERT_TRUE(sheet.commit());
    QSaveFile colours(
        QString::fromStdString((scratch / "data/themes/Nightfall/gtk-3.0/colors.css").string()));
    ASSERT_TRUE(colours.open(QIODevice::WriteOnly));
    colours.write("@define-color theme_bg_color #202124;\n");
    ASSERT_TRUE(colours.commit());
    EXPECT_EQ(panel_sheets::gtkTheme(folders, "Nightfall", mate), QColor(0x20, 0x21, 0x24))
        << "installed, imports";
    // From here on none of the themes is in the scratch folder, so the tone has to come from the
    // name, including a variant such as ":dark" after the colon.
    EXPECT_EQ(toneOf(panel_sheets::gtkTheme(folders, "Adwaita", mate)), Tone::light) << "built into GTK";
    EXPECT_EQ(toneOf(panel_sheets::gtkTheme(folders, "Adwaita:dark", mate)), Tone::dark);
    EXPECT_EQ(toneOf(panel_sheets::gtkTheme(folders, "Arc-Dark", mate)), Tone::dark) << "not installed";
    EXPECT_EQ(toneOf(panel_sheets::gtkTheme(folders, "BlackMATE", mate)), Tone::dark);
    // The installed Nightfall is dark (#202124), so a light answer means that its sheet was not
    // used for this name.
    EXPECT_EQ(toneOf(panel_sheets::gtkTheme(folders, "../Nightfall", mate)), Tone::light) << "no way out";
}

// Creates missing folders first, so a test can name a path at once. ASSERT_TRUE needs a function
// that returns void, and a failure leaves only this helper: the calling test runs on.
void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // Replaced whole, as the desktops' own settings writers do.
    QSaveFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    // The rename done here swaps the file in one step, so a reader meets the old text or the new
    // one, not half of it. It also means that the path then leads to a new file, which a reader
    // has to keep following.
    ASSERT_TRUE(file.commit());
}

// The files found through the XDG folders, the user's over the packaged defaults, and followed as the
// desktop replaces them; each host's row brings its reader.
TEST(PanelSheets, HostsReadersFollowTheirFiles) {
    // QSignalSpy::wait() runs an event loop, so the application must be there first.
    test::guiApp();
    test::ScratchDir scratch;
    // The user's settings, the system's settings, the user's data and the packaged data, each in a
    // folder of its own, so that a test can place a file at exactly one level.
    const PanelFolders folders{QString::fromStdString((scratch / "config").string()),
                               {QString::fromStdString((scratch / "etc").string())},
                               QString::fromStdString((scratch / "data").string()),
                               {QString::fromStdString((scratch / "usr").string())}};
    write(scratch / "usr/lxqt/lxqt.conf", "[General]\ntheme=Clearlooks\n");
    write(scratch / "usr/lxqt/themes/Clearlooks/lxqt-panel.qss",
          "LXQtPanel #BackgroundWidget { background: #edeceb; }");
    // Installed with the packages but not chosen yet. Later only the user's lxqt.conf names it, so
    // settings and theme are found in different folders.
    write(scratch / "usr/lxqt/themes/dark/lxqt-panel.qss",
          "LXQtPanel #BackgroundWidget { background: #101010; }");
    // From usr/lxqt/themes the name "../../../secret" leads exactly here. A reader that followed
    // it would report #101010 instead of nothing.
    write(scratch / "secret/lxqt-panel.qss", "LXQtPanel #BackgroundWidget { background: #101010; }");
    // The user's folder exists but has no lxqt folder in it, so the first change to be noticed is
    // a folder and a file that were not there when the reader was made.
    std::filesystem::create_directories(scratch / "config");

    auto lxqt = makePanelReader(trayHostRow("lxqt-panel").panel, folders);
    EXPECT_EQ(lxqt->behind(), QColor(0xed, 0xec, 0xeb));  // the packaged default
    // The spy is set up before the file is written, so the signal cannot be missed.
    QSignalSpy changed(lxqt.get(), &PanelReader::changed);
    // The user's file now goes before the packaged one. Its icon_theme key also ends in "theme"
    // and must not be mistaken for it.
    write(scratch / "config/lxqt/lxqt.conf", "[General]\ntheme=dark\nicon_theme=breeze\n");
    // behind() may still give the old colour until the reader has noticed the change, so the test
    // waits for the signal, for five seconds at most.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(lxqt->behind(), QColor(0x10, 0x10, 0x10));
    // A theme's name never leads out of the themes folder.
    write(scratch / "config/lxqt/lxqt.conf", "[General]\ntheme=../../../secret\n");
    ASSERT_TRUE(changed.wait(5000));
    // The user's choice still counts although it cannot be used: the reader does not go back to
    // the packaged Clearlooks.
    EXPECT_EQ(lxqt->behind(), std::nullopt);

    // There is no plasmarc in any of the folders, so the default style applies and the scheme's
    // name alone decides the tone.
    write(scratch / "etc/kdeglobals", "[General]\nColorScheme=BreezeDark\n");
    auto plasma = makePanelReader(trayHostRow("kded5").panel, folders);
    EXPECT_EQ(toneOf(plasma->behind()), Tone::dark);
    QSignalSpy plasmaChanged(plasma.get(), &PanelReader::changed);
    // The same file one level up: the user's kdeglobals must win over the system's, also when it
    // appears after the reader was made.
    write(scratch / "config/kdeglobals", "[General]\nColorScheme=BreezeLight\n");
    ASSERT_TRUE(plasmaChanged.wait(5000));
    EXPECT_EQ(toneOf(plasma->behind()), Tone::light);

    // Both files are in place before the reader is made, so its first answer must already include
    // the import, and no signal is awaited.
    write(scratch / "config/waybar/theme.css", "@define-color base #1e1e2e;\n");
    write(scratch / "config/waybar/style.css",
          "@import \"theme.css\";\nwindow#waybar { background: @base; }\n");
    EXPECT_EQ(makePanelReader(trayHostRow("waybar").panel, folders)->behind(), QColor(0x1e, 0x1e, 0x2e));

    // A host nothing is known of says nothing of its panel; GNOME's top bar is dark on every system.
    EXPECT_EQ(makePanelReader(trayHostRow("ui_session_tes").panel, folders)->behind(), std::nullopt);
    EXPECT_EQ(toneOf(makePanelReader(trayHostRow("gnome-shell").panel, folders)->behind()), Tone::dark);
}

// Xfce's panel settings as xfconf gives them: the panel with the status tray decides, by its solid colour,
// else by dark mode or its GTK theme.
TEST(PanelSheets, XfcesPanelSettings) {
    // Builds two panels in which plugin 4, the tray, belongs to panel 2. That panel's properties
    // are the ones that count. A row passes only what differs from this base.
    auto panels = [](QVariantMap extra) {
        QVariantMap map{{"/panels", QVariantList{1, 2}},
                        {"/panels/panel-1/plugin-ids", QVariantList{1, 2}},
                        {"/panels/panel-2/plugin-ids", QVariantList{3, 4}},
                        {"/plugins/plugin-1", "applicationsmenu"},
                        {"/plugins/plugin-3", "clock"},
                        {"/plugins/plugin-4", "systray"}};
        // insert() replaces the value of a key that is already there, so a row can also override
        // the base.
        for (auto it = extra.begin(); it != extra.end(); ++it) map.insert(it.key(), it.value());
        return map;
    };
    // Red, green, blue and alpha from 0 to 1. The luminances are about 0.04 and 0.87, far to
    // either side of the 0.179 in toneOf().
    const QVariantList dark{0.21, 0.21, 0.21, 1.0}, light{0.94, 0.94, 0.94, 1.0};
    struct Row {
        const char* what;
        QVariantMap panel;
        QString theme;
        std::optional<Tone> tone;
    };
    // Style 1 is a solid colour and goes before the theme, style 2 is a picture and gives nothing,
    // and without a style dark mode or the theme decides. A solid colour that is too short or not
    // made of numbers also gives nothing. It does not fall back to the theme, which would say
    // light in those rows. Without any panel even a dark theme gives no answer.
    const Row rows[] = {
        {"theme's look, no theme set: GTK's light default", panels({}), "", Tone::light},
        {"a dark theme", panels({}), "Adwaita-dark", Tone::dark},
        {"a light theme", panels({}), "Greybird", Tone::light},
        {"dark mode (Debian's packaged panel)", panels({{"/panels/dark-mode", true}}), "Greybird",
         Tone::dark},
        {"the tray's panel solid dark",
         panels({{"/panels/panel-2/background-style", 1u}, {"/panels/panel-2/background-rgba", dark}}), "",
         Tone::dark},
        {"the tray's panel solid light on a dark theme",
         panels({{"/panels/panel-2/background-style", 1u}, {"/panels/panel-2/background-rgba", light}}),
         "Adwaita-dark", Tone::light},
        {"another panel's colour does not count",
         panels({{"/panels/panel-1/background-style", 1u}, {"/panels/panel-1/background-rgba", dark}}), "",
         Tone::light},
        {"a picture", panels({{"/panels/panel-2/background-style", 2u}}), "", std::nullopt},
        {"a colour cut short",
         panels({{"/panels/panel-2/background-style", 1u},
                 {"/panels/panel-2/background-rgba", QVariantList{0.1}}}),
         "", std::nullopt},
        {"not numbers",
         panels({{"/panels/panel-2/background-style", 1u},
                 {"/panels/panel-2/background-rgba", QVariantList{"a", "b", "c"}}}),
         "", std::nullopt},
        {"no panel at all", {}, "Adwaita-dark", std::nullopt},
    };
    // The folders are left empty, so no theme's sheet is at hand and names like "Adwaita-dark"
    // have to be judged as names.
    for (const auto& row : rows)
        EXPECT_EQ(toneOf(XfcePanelReader::fromProperties(row.panel, row.theme, PanelFolders{})), row.tone)
            << row.what;
}

}  // namespace
}  // namespace kestrune
