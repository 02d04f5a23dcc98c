/*
 * Exercises the UI toolkit pieces one by one: symbols, stored settings, the change bridge, text
 * roles, colours and short times. Results are judged by what a caller can observe, such as pixels,
 * signals, font metrics and formatted text. Settings run against in-memory stores, and the bridge
 * test turns the event loop by hand, so when a signal arrives is part of what is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "platform/ui/change_bridge.h"
#include "platform/ui/colors.h"
#include "platform/ui/short_time.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/symbol.h"
#include "platform/ui/text_role.h"
#include "support/gui_test_app.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

class ToolkitTest : public ::testing::Test {
protected:
    // Runs before each test body, because QPixmap and font metrics need a live QGuiApplication.
    void SetUp() override { test::guiApp(); }
};

// Counts only fully opaque pixels that match exactly, so half-transparent antialiased edges are
// left out. The mask drops the alpha bits of rgb, which therefore play no part in the match.
int pixelsOfColor(const QImage& image, QRgb rgb) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255 && (p & 0xffffff) == (rgb & 0xffffff)) ++count;
        }
    }
    return count;
}

TEST_F(ToolkitTest, EverySymbolDrawsInItsColourAndUnknownNamesDrawNothing) {
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_EQ(Symbol::names().size(), 6u);
    for (const auto& name : Symbol::names()) {
        QImage image = Symbol::pixmap(name, 32, Qt::red).toImage();
        // A 32 by 32 picture has 1024 pixels, so more than 40 solid red ones prove a real shape
        // while leaving room for thin strokes.
        EXPECT_GT(pixelsOfColor(image, qRgb(255, 0, 0)), 40) << name;
        // Black pixels would mean that some part was drawn without the requested tint.
        EXPECT_EQ(pixelsOfColor(image, qRgb(0, 0, 0)), 0) << name;
    }
    QImage blank(32, 32, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    QPainter painter(&blank);
    EXPECT_FALSE(Symbol::draw(painter, "thermometer.high", QRectF(0, 0, 32, 32), Qt::red));
    painter.end();
    EXPECT_EQ(pixelsOfColor(blank, qRgb(255, 0, 0)), 0);

    // HiDPI: the pixmap has device pixels for its ratio.
    QPixmap sharp = Symbol::pixmap("wifi", 16, Qt::red, 2.0);
    EXPECT_EQ(sharp.width(), 32);
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

TEST_F(ToolkitTest, EveryBindingToAKeyHearsAWriteAtOnce) {
    test::MemoryUserDefaults defaults, otherDefaults;
    // Each extra binding differs from panel in one respect: otherKey shares the hub but not the
    // key, otherStore shares the key but not the hub. A notice reaching either would show which of
    // the two is being ignored.
    SettingHub hub(defaults), otherHub(otherDefaults);
    StoredSetting panel(hub, "menuBarMode", "both");
    StoredSetting label(hub, "menuBarMode", "both");
    StoredSetting otherKey(hub, "pinnedKey", "x");
    StoredSetting otherStore(otherHub, "menuBarMode", "both");
    EXPECT_EQ(label.value(), "both");  // missing key reads as the default

    int labelHeard = 0, othersHeard = 0;
    QObject::connect(&label, &StoredSetting::changed, [&] { ++labelHeard; });
    QObject::connect(&otherKey, &StoredSetting::changed, [&] { ++othersHeard; });
    // Both outsiders add to one counter, so a single zero check at the end covers them.
    QObject::connect(&otherStore, &StoredSetting::changed, [&] { ++othersHeard; });

    panel.setValue("icon");
    EXPECT_EQ(labelHeard, 1);  // synchronously, without an event-loop turn
    EXPECT_EQ(label.value(), "icon");
    EXPECT_EQ(defaults.strings["menuBarMode"], "icon");
    panel.setValue("icon");  // no change, no notice
    EXPECT_EQ(labelHeard, 1);
    EXPECT_EQ(othersHeard, 0);
    EXPECT_EQ(otherStore.value(), "both");
}

// Announces the change before assigning the value, so a listener that read it straight from the
// notice would still see the old number. The bridge test depends on this order.
class Counter : public Observable {
public:
    void set(int v) {
        notifyWillChange();
        value = v;
    }
    int value = 0;
};

TEST_F(ToolkitTest, BridgeDeliversOneChangePerTurnAfterTheChangeIsApplied) {
    // Declared outside the inner block so that both outlive the bridge and can still send notices
    // once it is gone.
    Counter store, monitor;
    std::vector<int> seen;
    {
        ChangeBridge bridge;
        bridge.watch(store);
        bridge.watch(monitor);
        QObject::connect(&bridge, &ChangeBridge::changed,
                         [&] { seen.push_back(store.value + monitor.value); });

        // Three writes in one turn must give one signal, and its slot must read the final values:
        // 2 + 10 = 12. Reading during the first notice would have given 0.
        store.set(1);
        store.set(2);
        monitor.set(10);
        EXPECT_TRUE(seen.empty());  // nothing before the turn ends
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, std::vector<int>{12});

        // A second turn shows that the bridge delivers again after its first signal; store still
        // holds 2, so the sum is 22.
        monitor.set(20);
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, (std::vector<int>{12, 22}));
    }
    // The bridge is gone and has stopped observing: notices reach nothing.
    store.set(3);
    // Gives a notice still waiting in the event queue its chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ToolkitTest, TextRolesScaleFromTheBaseFont) {
    // A QFont holds its size in pixels or in points and reports -1 for the unit not set, so
    // scaling has to work for both kinds of base font. The size lambda reads whichever unit the
    // base used.
    for (bool pixels : {false, true}) {
        QFont base("DejaVu Sans");
        if (pixels) {
            base.setPixelSize(14);
        } else {
            base.setPointSizeF(10);
        }
        auto size = [&](TextRole r) {
            QFont f = roleFont(r, base);
            return pixels ? f.pixelSize() : f.pointSizeF();
        };
        EXPECT_GT(size(TextRole::title2), size(TextRole::body));
        EXPECT_EQ(size(TextRole::headline), size(TextRole::body));
        EXPECT_LT(size(TextRole::subheadline), size(TextRole::body));
        EXPECT_LT(size(TextRole::caption), size(TextRole::subheadline));
        EXPECT_EQ(size(TextRole::footnote), size(TextRole::caption));
        EXPECT_EQ(roleFont(TextRole::headline, base).weight(), QFont::DemiBold);
        EXPECT_EQ(roleFont(TextRole::body, base).weight(), QFont::Normal);
    }
    EXPECT_EQ(systemFont(12, FontWeight::bold).pixelSize(), 12);
    EXPECT_EQ(systemFont(12, FontWeight::bold).weight(), QFont::Bold);

    QFontMetricsF digits(monospacedDigits(roleFont(TextRole::body)));
    // Equal advances for all ten digits keep a changing number from shifting the text around it.
    for (char c = '1'; c <= '9'; ++c) {
        EXPECT_EQ(digits.horizontalAdvance(QLatin1Char(c)), digits.horizontalAdvance(QLatin1Char('0')));
    }
}

TEST_F(ToolkitTest, ColoursComeFromCoreAndFromThePalette) {
    // Halving the opacity must leave the colour channels alone: red stays near 0.78, where
    // premultiplying would give 0.39.
    QColor hot = toQColor(Palette::hot.withOpacity(0.5));
    EXPECT_NEAR(hot.redF(), 0.78, 0.005);
    EXPECT_NEAR(hot.greenF(), 0.25, 0.005);
    EXPECT_NEAR(hot.blueF(), 0.18, 0.005);
    EXPECT_NEAR(hot.alphaF(), 0.5, 0.005);
    EXPECT_EQ(standardGrey().red(), 128);

    QPalette dark;
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    EXPECT_EQ(primaryText(dark), QColor(Qt::white));
    // rgb() leaves alpha out, so this compares the hue alone and the next check covers the fading.
    EXPECT_EQ(secondaryText(dark).rgb(), QColor(Qt::white).rgb());
    EXPECT_LT(secondaryText(dark).alphaF(), 0.9);
    EXPECT_EQ(controlBackground(dark), QColor(30, 30, 30));
}

TEST_F(ToolkitTest, ShortTimeFollowsTheLocaleAndHasNoDate) {
    // The patterns below test the shape of the text, not an exact time, so the result does not
    // hang on the machine's time zone.
    const Date date = Date::fromUnixSeconds(1700000000);  // mid-November 2023
    EXPECT_TRUE(QRegularExpression("^\\d{1,2}:\\d{2}\\s?[AP]M$")
                    .match(shortTime(date, QLocale(QLocale::English, QLocale::UnitedStates)))
                    .hasMatch());
    EXPECT_TRUE(
        QRegularExpression("^\\d{2}:\\d{2}$").match(shortTime(date, QLocale(QLocale::German))).hasMatch());
    // The C locale's short format has seconds; hours and minutes remain.
    EXPECT_TRUE(QRegularExpression("^\\d{2}:\\d{2}$").match(shortTime(date, QLocale::c())).hasMatch())
        << shortTime(date, QLocale::c()).toStdString();
}

}  // namespace
}  // namespace kestrune
