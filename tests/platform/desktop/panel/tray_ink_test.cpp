/*
 * Checks how the tray item's digits get a colour that can be read, and the tables that decide how
 * each desktop is treated. A panel's colour goes into TrayInk::on(), which returns a fill and,
 * when nothing is known, a plate to draw behind it; contrast() then measures the result. For
 * XEmbed trays the panel's colour is inferred from the tray's own foreground. The host table and
 * the choice of X11 are checked row by row against plain inputs. The tests change no shared state,
 * so they can run in any order.
 */
#include "platform/desktop/panel/tray_ink.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <map>

#include "platform/desktop/panel/tray_hosts_table.h"
#include "platform/desktop/panel/x11_panel_readers.h"

namespace kestrune {
namespace {

// With luminances of about 0.04 and 0.87 the two panels lie well on either side of 0.179, where
// black and white ink contrast equally.
const QColor darkPanel(0x35, 0x35, 0x35);
const QColor lightPanel(0xf0, 0xf0, 0xf0);

TEST(TrayInk, ChosenFromTheColourBehindAndLegibleWhereverNothingIsKnown) {
    struct Row {
        const char* what;
        std::optional<QColor> behind;
        bool plate;
        std::vector<QColor> panels;  // where the digits' own fill must read at 4.5 : 1 or better
    };
    // The mid grey is the tightest case: its luminance is about 0.181, so black reaches 4.6 : 1
    // and white 4.5 : 1, while the softer #1c1c1c would reach only about 3.7. The last colour is
    // almost transparent, yet its alpha is ignored and it is judged as black.
    const Row rows[] = {
        {"a dark panel", darkPanel, false, {darkPanel}},
        {"a light panel", lightPanel, false, {lightPanel}},
        {"waybar's blue tray box", QColor(0x29, 0x80, 0xb9), false, {QColor(0x29, 0x80, 0xb9)}},
        {"a mid grey", QColor(0x76, 0x76, 0x76), false, {QColor(0x76, 0x76, 0x76)}},
        {"a translucent colour counts as opaque", QColor(0, 0, 0, 40), false, {QColor(Qt::black)}},
    };
    for (const Row& row : rows) {
        const TrayInk ink = TrayInk::on(row.behind);
        EXPECT_EQ(ink.plate.has_value(), row.plate) << row.what;
        for (const QColor& panel : row.panels)
            EXPECT_GE(TrayInk::contrast(ink.fill, panel), 4.5)
                << row.what << " on " << panel.name().toStdString();
    }
    // Nothing known: the plate carries the contrast, so the digits read on their plate and the plate
    // stands out on white as on black.
    const TrayInk unknown = TrayInk::on(std::nullopt);
    // Must end the test when it fails, since the next lines read the plate.
    ASSERT_TRUE(unknown.plate.has_value());
    EXPECT_GE(TrayInk::contrast(unknown.fill, *unknown.plate), 4.5);
    EXPECT_GE(TrayInk::contrast(*unknown.plate, Qt::white), 4.5);
    EXPECT_EQ(TrayInk::on(lightPanel).fill, QColor(0x1c, 0x1c, 0x1c));
    // On this blue #1c1c1c reaches only about 4.0 : 1 and white 4.3, so the fill has to go to full
    // black, which gives 4.9.
    EXPECT_EQ(TrayInk::on(QColor(0x29, 0x80, 0xb9)).fill, QColor(Qt::black));
    // The largest ratio there is: (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(TrayInk::contrast(QColor(Qt::black), QColor(Qt::white)), 21.0, 1e-9);
}

TEST(TrayInk, AnXEmbedTraysForegroundSaysWhichWayItsPanelGoes) {
    // Three 16-bit channels per colour, the foreground first. 65535 becomes 255 and 32768 becomes
    // 128.
    const std::array<std::uint32_t, 12> colors{65535, 32768, 0, 65535, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(XEmbedPanelReader::foregroundFrom(colors), QColor(255, 128, 0));
    // Two numbers are not a whole colour, so nothing is returned.
    EXPECT_EQ(XEmbedPanelReader::foregroundFrom(std::span(colors).first(2)), std::nullopt);
    // A tray asks for light ink on a dark panel and dark ink on a light one, so the panel is taken
    // as the opposite extreme. No foreground gives no guess.
    EXPECT_EQ(XEmbedPanelReader::behindInk(QColor(Qt::white)), QColor(Qt::black));
    EXPECT_EQ(XEmbedPanelReader::behindInk(QColor(0x20, 0x20, 0x20)), QColor(Qt::white));
    EXPECT_EQ(XEmbedPanelReader::behindInk(std::nullopt), std::nullopt);
}

// Each host once, by the program that runs its watcher.
TEST(TrayInk, EveryHostIsOneRow) {
    struct Row {
        const char* program;
        TrayShape shape;
        PanelKind panel;
        bool xembedFallback;
    };
    // Linux cuts a process name to 15 characters, so "notification-ar" stands beside the full
    // name. A number is needed between "panel-" and "-systray": "panel-x-systray" is treated like
    // any unknown program, as is an empty name.
    const Row rows[] = {
        {"xfce4-panel", TrayShape::square, PanelKind::xfce, true},
        {"panel-2-systray", TrayShape::square, PanelKind::xfce, true},
        {"lxqt-panel", TrayShape::square, PanelKind::lxqt, true},
        {"kded5", TrayShape::square, PanelKind::plasma, true},
        {"gnome-shell", TrayShape::besideLabel, PanelKind::gnomeShell, false},
        {"notification-ar", TrayShape::besideLabel, PanelKind::gtkTheme, true},
        {"notification-area-applet", TrayShape::besideLabel, PanelKind::gtkTheme, true},
        {"waybar", TrayShape::wide, PanelKind::waybar, true},
        {"panel-x-systray", TrayShape::wide, PanelKind::unknown, true},
        {"mate-panel", TrayShape::wide, PanelKind::unknown, true},
        {"", TrayShape::wide, PanelKind::unknown, true},
    };
    for (const Row& row : rows) {
        const TrayHostRow& host = trayHostRow(row.program);
        EXPECT_EQ(host.shape, row.shape) << row.program;
        EXPECT_EQ(host.panel, row.panel) << row.program;
        EXPECT_EQ(host.xembedFallback, row.xembedFallback) << row.program;
        EXPECT_EQ(host.showsLabel(), row.shape == TrayShape::besideLabel) << row.program;
    }
    // This row has its own accessor, as it is not looked up by a program's name.
    EXPECT_EQ(xembedHostRow().shape, TrayShape::xembed);
}

TEST(TrayInk, GnomeUnderWaylandIsSpokenToThroughXWaylandWhereThereIsOne) {
    using Env = std::map<std::string, std::string>;
    struct Row {
        const char* what;
        Env env;
        bool x11;
    };
    // The desktop variable is a list separated by colons, so GNOME has to be found as one of its
    // entries.
    const Env gnome{
        {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
    // X11 is preferred only when GNOME, a Wayland display and an X display come together and the
    // user has not set QT_QPA_PLATFORM. Each later row breaks one of these conditions.
    const Row rows[] = {
        {"GNOME on Wayland with XWayland", gnome, true},
        {"no XWayland", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"the user's choice",
         [&] {
             Env e = gnome;
             e["QT_QPA_PLATFORM"] = "wayland";
             return e;
         }(),
         false},
        {"GNOME on X11", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":0"}}, false},
        {"sway",
         {{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
         false},
    };
    // The environment is passed in as a lookup, so the rows do not touch the real one. An unset
    // variable gives nothing, which differs from an empty value.
    for (const Row& row : rows)
        EXPECT_EQ(prefersX11([&](const char* name) -> std::optional<std::string> {
                      const auto it = row.env.find(name);
                      return it == row.env.end() ? std::nullopt : std::optional(it->second);
                  }),
                  row.x11)
            << row.what;
}

}  // namespace
}  // namespace kestrune
