/*
 * Checks which colours the tray picture is drawn in, and where the hints for that choice come
 * from. TrayForeground::choose weighs the tray's own colour, the desktop's scheme and a known
 * colour behind the item, and adds an outline when too little is known. The other tests cover its
 * inputs, which are portal values, X11 tray colours and Xfce's panel settings, and the drawing of
 * the outline. In those readers nullopt means not known, which is different from a desktop that
 * states no preference.
 */
#include "ui/menubar/tray_foreground.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QImage>
#include <QPainter>
#include <array>

#include "platform/ui/desktop_color_scheme.h"
#include "platform/ui/xembed_tray_colors.h"
#include "platform/ui/xfce_panel_scheme.h"
#include "support/gui_test_app.h"
#include "ui/menubar/tray_icon_image.h"

namespace kestrune {
namespace {

const QColor darkPanel(0x35, 0x35, 0x35);
const QColor lightPanel(0xf0, 0xf0, 0xf0);

// The worst contrast of the picture's ink against `panel`, counting the outline where there is one:
// the better of fill and outline is what the eye finds at each stroke's edge.
double legibility(const TrayForeground& colors, const QColor& panel) {
    // It is enough for one of the two to stand out. A light fill is lost on a white panel, but a
    // dark outline still shows its shape there.
    double best = TrayForeground::contrast(colors.fill, panel);
    if (colors.outline) best = std::max(best, TrayForeground::contrast(*colors.outline, panel));
    return best;
}

TEST(TrayForeground, ChoiceByWhatTheDesktopTellsAndLegibleOnThePanelsItIsMeantFor) {
    struct Row {
        const char* what;
        std::optional<QColor> tray;
        std::optional<ColorScheme> scheme;
        bool outlined;
        std::vector<QColor> panels;                  // where the choice must read at 4.5 : 1 or better
        std::optional<QColor> panel = std::nullopt;  // the colour behind the item, where the host gives it
    };
    // With nothing known the picture must read on black and on white alike, which a single ink
    // cannot do, so the outline is expected. Any firm hint drops it. On the mid grey 0x76 both
    // pure inks just pass, black at about 4.6 and white at about 4.5, so there is little room for
    // a softer one.
    const Row rows[] = {
        {"nothing known",
         std::nullopt,
         std::nullopt,
         true,
         {darkPanel, lightPanel, QColor(Qt::black), QColor(Qt::white)}},
        {"portal without preference", std::nullopt, ColorScheme::noPreference, true, {darkPanel, lightPanel}},
        {"dark desktop", std::nullopt, ColorScheme::dark, false, {darkPanel, QColor(0x20, 0x20, 0x20)}},
        {"light desktop", std::nullopt, ColorScheme::light, false, {lightPanel, QColor(0xd0, 0xd0, 0xd0)}},
        // The tray's own word wins over the desktop's preference.
        {"tray says white", QColor(Qt::white), ColorScheme::light, false, {darkPanel}},
        {"tray says black", QColor(Qt::black), ColorScheme::dark, false, {lightPanel}},
        // A known colour behind the item: the softer ink where it reads, else pure black or white.
        {"waybar's blue tray box",
         std::nullopt,
         ColorScheme::light,
         false,
         {QColor(0x29, 0x80, 0xb9)},
         QColor(0x29, 0x80, 0xb9)},
        {"a mid grey",
         std::nullopt,
         std::nullopt,
         false,
         {QColor(0x76, 0x76, 0x76)},
         QColor(0x76, 0x76, 0x76)},
        {"a light box", std::nullopt, ColorScheme::dark, false, {lightPanel}, lightPanel},
        {"a dark box", std::nullopt, std::nullopt, false, {darkPanel}, darkPanel},
    };
    for (const Row& row : rows) {
        const TrayForeground colors = TrayForeground::choose(row.tray, row.scheme, row.panel);
        EXPECT_EQ(colors.outline.has_value(), row.outlined) << row.what;
        // A colour given by the tray is used exactly as it is, not softened or swapped.
        if (row.tray) {
            EXPECT_EQ(colors.fill, *row.tray) << row.what;
        }
        for (const QColor& panel : row.panels)
            EXPECT_GE(legibility(colors, panel), 4.5) << row.what << " on " << panel.name().toStdString();
    }
    EXPECT_EQ(TrayForeground::choose(std::nullopt, std::nullopt, lightPanel).fill, QColor(0x1c, 0x1c, 0x1c));
    // On this blue the soft ink 0x1c reaches a contrast of only about 4.0, below the 4.5 needed,
    // while pure black gets about 4.9.
    EXPECT_EQ(TrayForeground::choose(std::nullopt, std::nullopt, QColor(0x29, 0x80, 0xb9)).fill,
              QColor(Qt::black));
    // The fault this mends: dark ink on the default dark panel.
    EXPECT_LT(TrayForeground::contrast(QColor(Qt::black), darkPanel), 2.0);
    // The ends of the scale: with luminance 1 and 0 the ratio is (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(TrayForeground::contrast(QColor(Qt::black), QColor(Qt::white)), 21.0, 1e-9);
}

TEST(TrayForeground, PortalAndTrayValuesAreReadStrictly) {
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant(1u)), ColorScheme::dark);
    // The number may come wrapped in a further D-Bus variant and must be taken out first.
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant::fromValue(QDBusVariant(QVariant(2u)))),
              ColorScheme::light);
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant(0u)), ColorScheme::noPreference);
    // An unknown number, an empty value and a text are all nullopt and not noPreference, so they
    // do not pass for an answer from the desktop.
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant(7u)), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant()), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::fromPortal(QVariant(QStringLiteral("dark"))), std::nullopt);

    // Each colour is three 16-bit channels, and the first three are the foreground. Brought down
    // to 8 bits, 65535 becomes 255 and 32768 becomes 128.
    const std::array<std::uint32_t, 12> colors{65535, 32768, 0, 65535, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(XEmbedTrayColors::foregroundFrom(colors), QColor(255, 128, 0));
    // Two values do not make a whole colour, so nothing is returned and the missing third is not
    // read.
    EXPECT_EQ(XEmbedTrayColors::foregroundFrom(std::span(colors).first(2)), std::nullopt);
    // Offscreen there is no X11 tray to ask.
    test::guiApp();
    EXPECT_EQ(XEmbedTrayColors::foreground(), std::nullopt);
}

TEST(TrayForeground, OutlineRingsThePictureAndKeepsItsSize) {
    test::guiApp();
    QImage picture(22, 22, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before alpha can be compared.
    picture.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the picture before
        // outlined() reads it.
        QPainter painter(&picture);
        painter.fillRect(QRect(8, 8, 6, 6), QColor(0xf5, 0xf5, 0xf5));
    }
    const QImage ringed = TrayIconImage::outlined(picture, QColor(0x10, 0x10, 0x10), 1);
    EXPECT_EQ(ringed.size(), picture.size());
    EXPECT_EQ(ringed.pixel(10, 10), qRgb(0xf5, 0xf5, 0xf5));  // the picture stays on top
    // The square covers columns 8 to 13, so a ring of one pixel falls on columns 7 and 14.
    EXPECT_EQ(ringed.pixel(7, 10), qRgb(0x10, 0x10, 0x10));   // one pixel of outline around it
    EXPECT_EQ(ringed.pixel(14, 10), qRgb(0x10, 0x10, 0x10));
    EXPECT_EQ(qAlpha(ringed.pixel(5, 10)), 0);  // and no more
    // The outline thickens with the icon's height but is still one pixel at 16.
    EXPECT_EQ(TrayForeground::outlineWidth(16), 1);
    EXPECT_EQ(TrayForeground::outlineWidth(22), 2);
    EXPECT_EQ(TrayForeground::outlineWidth(64), 6);
}

// Xfce's panel settings as xfconf gives them: the panel with the status tray decides, by its solid colour,
// else by dark mode or the theme's name.
TEST(TrayForeground, XfcesPanelSettingsSayWhetherItsPanelIsDark) {
    // Builds settings for two panels in which plugin 4, the status tray, sits on panel 2. Plugin 2
    // has no type entry, which the reader must put up with. Entries in `extra` are added last and
    // replace a base entry of the same key.
    auto panels = [](QVariantMap extra) {
        QVariantMap map{{"/panels", QVariantList{1, 2}},
                        {"/panels/panel-1/plugin-ids", QVariantList{1, 2}},
                        {"/panels/panel-2/plugin-ids", QVariantList{3, 4}},
                        {"/plugins/plugin-1", "applicationsmenu"},
                        {"/plugins/plugin-3", "clock"},
                        {"/plugins/plugin-4", "systray"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) map.insert(it.key(), it.value());
        return map;
    };
    // Channels run from 0 to 1 and not to 255, with alpha last.
    const QVariantList dark{0.21, 0.21, 0.21, 1.0}, light{0.94, 0.94, 0.94, 1.0};
    struct Row {
        const char* what;
        QVariantMap panel;
        QString theme;
        std::optional<ColorScheme> scheme;
    };
    // Style 1 is a solid colour and comes before the theme, as the light panel on Adwaita-dark
    // shows. Once a panel has a style of its own that cannot be judged, such as a picture or a
    // broken colour, the answer is nullopt and not the theme's. Without any panel a dark theme
    // does not count either.
    const Row rows[] = {
        {"theme's look, no theme set: GTK's light default", panels({}), "", ColorScheme::light},
        {"a dark theme", panels({}), "Adwaita-dark", ColorScheme::dark},
        {"a light theme", panels({}), "Greybird", ColorScheme::light},
        {"dark mode", panels({{"/panels/dark-mode", true}}), "Greybird", ColorScheme::dark},
        {"the tray's panel solid dark",
         panels({{"/panels/panel-2/background-style", 1u}, {"/panels/panel-2/background-rgba", dark}}), "",
         ColorScheme::dark},
        {"the tray's panel solid light on a dark theme",
         panels({{"/panels/panel-2/background-style", 1u}, {"/panels/panel-2/background-rgba", light}}),
         "Adwaita-dark", ColorScheme::light},
        {"another panel's colour does not count",
         panels({{"/panels/panel-1/background-style", 1u}, {"/panels/panel-1/background-rgba", dark}}), "",
         ColorScheme::light},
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
    for (const auto& row : rows)
        EXPECT_EQ(XfcePanelScheme::fromProperties(row.panel, row.theme), row.scheme) << row.what;
}

}  // namespace
}  // namespace kestrune
