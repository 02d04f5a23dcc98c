/*
 * Checks how an optional temperature and an optional latency become the tray's text, and how text
 * becomes a picture. The first test passes a table of readings through MenuBarLabel::make and
 * compares strings. The second renders at the heights TrayIconImage lists and compares sizes, not
 * pixels.
 */
#include "ui/menubar/menu_bar_label.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "support/gui_test_app.h"
#include "ui/menubar/tray_icon_image.h"
#include "ui/menubar/tray_item.h"

namespace kestrune {
namespace {

constexpr auto none = std::nullopt;

TEST(MenuBarLabel, TextByModeAndValue) {
    struct Row {
        MenuBarMode mode;
        std::optional<double> cpu, median;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A value that is missing or not a number turns into dashes on its own, without hiding the
    // other one.
    const Row rows[] = {
        {MenuBarMode::both, 52.5, 23.4, "53\u00B0 \u00B7 23ms"},
        {MenuBarMode::temperature, 52.5, 23.4, "53\u00B0"},
        {MenuBarMode::icon, 52.5, 23.4, ""},
        {MenuBarMode::both, none, none, "-- \u00B7 --"},
        {MenuBarMode::both, 49.5, 0.4, "50\u00B0 \u00B7 0ms"},  // halves away from zero
        {MenuBarMode::both, 49.49, 0.5, "49\u00B0 \u00B7 1ms"},
        {MenuBarMode::both, 61.0, none, "61\u00B0 \u00B7 --"},  // a reading without a median
        {MenuBarMode::temperature, none, 10.0, "--"},
        {MenuBarMode::both, nan, 1e300, "-- \u00B7 --"},  // no whole number to show
    };
    for (const auto& row : rows) {
        // The -1 stands in for a missing value in the failure message alone; make() gets the
        // optional itself.
        EXPECT_EQ(MenuBarLabel::make(row.mode, row.cpu, row.median).text(), row.text)
            << MenuBarModes::rawValue(row.mode) << " " << row.cpu.value_or(-1);
    }
}

TEST(MenuBarLabel, TrayPictureKeepsItsWidthAsDigitsChangeAndIsSquareAlone) {
    test::guiApp();
    QFont font("DejaVu Sans");
    for (int height : TrayIconImage::heights) {
        const QImage alone = TrayIconImage::render(height, "", Qt::black, font);
        EXPECT_EQ(alone.size(), QSize(height, height));
        const QImage a = TrayIconImage::render(height, "11\u00B0", Qt::black, font);
        const QImage b = TrayIconImage::render(height, "88\u00B0", Qt::black, font);
        EXPECT_EQ(a.size(), b.size()) << height;
        EXPECT_EQ(a.height(), height);
        EXPECT_GT(a.width(), height);
    }
    // Only the lengths are compared, so the guide may use other digits. QString decodes the UTF-8
    // literal, so the degree sign and the dot count as one character each, 12 in all.
    EXPECT_EQ(TrayItem::labelGuide(MenuBarMode::both).size(), QString("188\u00B0 \u00B7 888ms").size());
    EXPECT_TRUE(TrayItem::labelGuide(MenuBarMode::icon).isEmpty());
}

}  // namespace
}  // namespace kestrune
