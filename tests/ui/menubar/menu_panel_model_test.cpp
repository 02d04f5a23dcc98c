#include "ui/menubar/menu_panel_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "platform/desktop/status_notifier_item.h"
#include "support/scratch_dir.h"
#include "ui/menubar/panel_placement.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

TEST(MenuPanelModel, FanRows) {
    struct Row {
        Fan fan;
        const char* label;
        const char* value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {{0, 240.9, 0, 0}, "Fan 1", "240 rpm"},
        {{0, 240.9, 0, 600}, "Fan 1", "240 rpm, 40%"},
        {{1, 700, 0, 600}, "Fan 2", "700 rpm, 100%"},  // above the maximum: never more than 100
        {{0, -5, 0, 600}, "Fan 1", "-5 rpm, 0%"},      // a negative ratio is 0%
        {{0, 1200, 0, -1}, "Fan 1", "1200 rpm"},
        {{0, 1200, 0, nan}, "Fan 1", "1200 rpm"},
        // Speeds with no whole number never reach an integer conversion.
        {{0, nan, 0, 600}, "Fan 1", "-- rpm, --%"},
        {{0, inf, 0, 600}, "Fan 1", "-- rpm, 100%"},
        {{0, 1e30, 0, 0}, "Fan 1", "-- rpm"},
        {{0, 1200, 0, 1e-300}, "Fan 1", "1200 rpm, 100%"},
        // Known only as a share of its maximum: no rpm is made up.
        {{0, 45, 0, 100, "GPU fan", true}, "GPU fan", "45%"},
    };
    for (const auto& row : rows) {
        const PanelRow r = MenuPanelModel::fan(row.fan);
        EXPECT_EQ(r.label, row.label);
        EXPECT_EQ(r.value, row.value) << row.fan.rpm << " / " << row.fan.maxRPM;
        EXPECT_FALSE(r.color.has_value());
    }
}

TEST(MenuPanelModel, ReadingRowsUseTheirBandsAndIdleWithoutAValue) {
    EXPECT_EQ(MenuPanelModel::reading("CPU average", std::nullopt, thresholds(HeatBand::standard)),
              (PanelRow{"CPU average", "--", Palette::idle}));
    EXPECT_EQ(MenuPanelModel::reading("Battery", 36.0, thresholds(HeatBand::battery)),
              (PanelRow{"Battery", "36.0 \u00B0C", Palette::warm}));
    EXPECT_EQ(MenuPanelModel::reading("CPU average", 36.0, thresholds(HeatBand::standard)).color,
              Palette::cool);
    EXPECT_EQ(MenuPanelModel::reading("SSD", 61.26, thresholds(HeatBand::storage)).value, "61.3 \u00B0C");
}

TEST(MenuPanelModel, ASleepingGpuSaysSoInsteadOfAValue) {
    const std::vector<Sensor> sensors = {{"Tg00", 0, "edge · amdgpu", false, true}, {"Tp00", 45.0}};
    const Snapshot current = Snapshot::ofSensors(Date{}, sensors);
    const std::string chip = "Ryzen 7";
    auto model = MenuPanelModel::make({current,
                                       {},
                                       std::nullopt,
                                       std::nullopt,
                                       chip,
                                       ThermalState::nominal,
                                       false,
                                       TemperatureUnit::celsius,
                                       groupAsleep(sensors, SensorGroup::gpu)});
    EXPECT_EQ(model.rows[2], (PanelRow{"GPU average", "asleep", Palette::idle}));
    EXPECT_EQ(model.rows[0].value, "45.0 \u00B0C");
}

TEST(MenuPanelModel, ModeTitles) {
    EXPECT_STREQ(MenuPanelModel::modeTitle(MenuBarMode::both), "Temperature and latency");
    EXPECT_STREQ(MenuPanelModel::modeTitle(MenuBarMode::temperature), "Temperature only");
    EXPECT_STREQ(MenuPanelModel::modeTitle(MenuBarMode::icon), "Icon only");
}

TEST(MenuPanelModel, ItemsInOrder) {
    const Snapshot snapshot(Date{}, {{"Tp01", 50.0}});
    const std::vector<Fan> fans = {{0, 1200, 0, 6000}, {1, 1300, 0, 6000}};
    const std::optional<ConnectionReading> reading =
        ConnectionReading{"Wi-Fi", ProbeStats{20.0, 2.0, 0}, Date{}};
    const std::optional<std::string> error = "The SMC could not be opened.";
    const std::string chip = "Apple M3 Pro";

    auto bare = MenuPanelModel::make(
        {Snapshot::empty(), {}, std::nullopt, std::nullopt, chip, ThermalState::nominal, false});
    EXPECT_EQ(bare.rows.size(), 5u);
    EXPECT_FALSE(bare.connection.has_value());
    using I = PanelItem;
    EXPECT_EQ(bare.items(),
              (std::vector<I>{I::header, I::readings, I::connection, I::divider, I::openDashboard,
                              I::settings, I::menuBarMode, I::openAtLogin, I::quit}));

    auto full = MenuPanelModel::make({snapshot, fans, reading, error, chip, ThermalState::serious, true});
    ASSERT_EQ(full.rows.size(), 7u);
    EXPECT_EQ(full.rows[5].label, "Fan 1");
    EXPECT_EQ(full.rows[6].label, "Fan 2");
    ASSERT_TRUE(full.connection.has_value());
    EXPECT_EQ(full.connection->summary, reading->summary());
    EXPECT_EQ(full.connection->detail, reading->detail());
    EXPECT_EQ(full.connection->summaryColor, Palette::quality(reading->quality()));
    EXPECT_EQ(full.items(),
              (std::vector<I>{I::header, I::readings, I::connection, I::error, I::divider, I::openDashboard,
                              I::settings, I::update, I::menuBarMode, I::openAtLogin, I::quit}));
}

TEST(PanelPlacement, UnderTheItemAboveItAtTheBottomAndAlwaysOnScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(290, 500);
    struct Row {
        QRect anchor;
        QPoint origin;
    };
    const Row rows[] = {
        {QRect(1000, 0, 24, 24), QPoint(1000 + 12 - 145, 28)},     // top bar: centred under the item
        {QRect(QPoint(600, 10), QSize(0, 0)), QPoint(455, 14)},    // a click point
        {QRect(1900, 0, 20, 24), QPoint(1920 - 290, 28)},          // right edge: kept on screen
        {QRect(5, 0, 20, 24), QPoint(0, 28)},                      // left edge
        {QRect(1000, 1050, 24, 30), QPoint(867, 1050 - 4 - 500)},  // bottom panel: opens upward
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PanelPlacement::origin(row.anchor, panel, screen), row.origin) << row.anchor.x();
    }
    // Taller than the screen: pinned to its top.
    EXPECT_EQ(PanelPlacement::origin(QRect(10, 10, 0, 0), QSize(290, 2000), screen).y(), 0);
}

// A bottom panel 44 px high that the work area leaves out, as Plasma's is: a click in it, or its item's
// rectangle, opens the panel above it, inside the work area and clear of the item.
TEST(PanelPlacement, InsideTheWorkAreaAndNeverOverTheItem) {
    const QRect workArea(0, 0, 1280, 1024 - 44);
    const QSize panel(290, 520);
    for (const QRect& item : {QRect(QPoint(1200, 1004), QSize(0, 0)), QRect(1188, 984, 24, 40)}) {
        const QRect placed(PanelPlacement::origin(item, panel, workArea), panel);
        EXPECT_TRUE(workArea.contains(placed)) << placed.y();
        EXPECT_FALSE(placed.intersects(item.isEmpty() ? QRect(item.topLeft(), QSize(1, 1)) : item));
    }
}

TEST(PanelPlacement, TheClickPointTakesThePointersCoordinateWhereTheHostSendsNone) {
    struct Row {
        QPoint host;
        std::optional<QPoint> pointer;
        QPoint click;
    };
    const Row rows[] = {
        {{1190, 12}, QPoint(1192, 14), {1190, 12}},  // the click point itself (Xfce, Plasma)
        {{600, 30}, QPoint(10, 700), {600, 30}},     // asked over the bus, the pointer elsewhere
        {{0, 0}, QPoint(1192, 14), {1192, 14}},      // no position
        {{0, 25}, QPoint(1118, 13), {1118, 25}},     // MATE: the panel's bottom edge, x 0
        {{0, 25}, std::nullopt, {0, 25}},            // Wayland: nothing better known
    };
    for (const auto& row : rows)
        EXPECT_EQ(StatusNotifierItem::clickPoint(row.host, row.pointer), row.click) << row.host.x();
}

// A host that tells only the click point, somewhere inside its bar: the panel opens beside the bar, never
// over it (Xfce's top bar, LXQt's bottom one).
TEST(PanelPlacement, TheDropDownStandsBesideTheBarNotOverIt) {
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(290, 400);
    struct Row {
        const char* what;
        QRect click;
        std::optional<QRect> bar;
        int near;  // the panel's edge that faces the bar: its top under a top bar, else its bottom
    };
    const Row rows[] = {
        {"a top bar of 26 px, clicked at 13", QRect(1100, 13, 0, 0), QRect(0, 0, 1280, 26), 26 + 4},
        {"a bottom bar of 32 px, clicked at 784", QRect(1100, 784, 0, 0), QRect(0, 768, 1280, 32), 768 - 4},
    };
    for (const Row& row : rows) {
        const QRect anchor = PanelPlacement::acrossBar(row.click, row.bar, screen);
        const QRect placed(PanelPlacement::origin(anchor, panel, screen), panel);
        EXPECT_FALSE(placed.intersects(*row.bar)) << row.what;
        const int edge = row.bar->top() == 0 ? placed.top() : placed.bottom() + 1;
        EXPECT_EQ(edge, row.near) << row.what;
    }
    // Not a bar: a window the size of the screen, one along a side, one that does not hold the point, or
    // none known.
    const QRect click(20, 30, 0, 0);
    for (const std::optional<QRect>& other : {std::optional(screen), std::optional(QRect(0, 0, 40, 800)),
                                              std::optional(QRect(0, 700, 1280, 30)), std::optional<QRect>()})
        EXPECT_EQ(PanelPlacement::acrossBar(click, other, screen), click);
}

TEST(PanelPlacement, AnyPointAPeerSendsLandsOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(290, 500);
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    const std::pair<int, int> points[] = {{0, highest},     {lowest, 0},       {highest, highest},
                                          {lowest, lowest}, {highest, lowest}, {lowest, highest}};
    for (const auto& [x, y] : points) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        // What the tray item's D-Bus methods do with the point: bounded, then an anchor.
        const QPoint point = StatusNotifierItem::peerPoint(x, y);
        const QPoint origin = PanelPlacement::origin(QRect(point, QSize(0, 0)), panel, screen);
        EXPECT_TRUE(QRect(origin, panel).intersects(screen));
        EXPECT_GE(origin.x(), 0);
        EXPECT_LE(origin.x(), 1920 - 290);
        EXPECT_GE(origin.y(), 0);
        EXPECT_LE(origin.y(), 1080 - 500);
    }
    // The placement itself holds for an anchor at the far edges of what a rectangle can hold.
    EXPECT_TRUE(screen.contains(PanelPlacement::origin(QRect(highest, highest, 0, 0), panel, screen)));
    EXPECT_TRUE(screen.contains(
        PanelPlacement::origin(QRect(QPoint(lowest, lowest), QPoint(lowest, lowest)), panel, screen)));
}

}  // namespace
}  // namespace kestrune
