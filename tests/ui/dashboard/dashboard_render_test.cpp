/*
 * Renders the whole dashboard offscreen from a simulated machine and compares single pixels with
 * colours worked out by hand. A key provider that withholds the storage readings feeds the rig,
 * which is sampled and probed before the view is built. The page is then grabbed as one image, and
 * points given in schematic units are mapped onto it. Expected colours are blended layer by layer
 * from the same palette the canvas uses, then compared within a small tolerance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cmath>
#include <numbers>

#include "platform/simulated/simulated_machine.h"
#include "platform/ui/colors.h"
#include "support/gui_test_app.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/fan_ring.h"
#include "ui/dashboard/schematic_geometry.h"
#include "ui/dashboard/schematic_view.h"
#include "ui/dashboard/tone_label.h"

namespace kestrune {
namespace {

// The simulated laptop with its storage sensors silent, so the SSD tiles have no reading.
class WithoutStorage : public SmcKeyProvider {
public:
    explicit WithoutStorage(std::shared_ptr<SimulatedMachine> machine) : machine_(std::move(machine)) {}
    std::uint32_t keyCount() override { return machine_->keyCount(); }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t i) override { return machine_->keyAtIndex(i); }
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) override { return machine_->keyInfo(key); }
    // Only the value is withheld: the key is still counted, listed and described, so the sensor
    // exists but gives no reading.
    std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) override {
        // A key packs four characters with the first in the top byte, so shifts of 24 and 16 bits
        // give the two that are tested here.
        char first = static_cast<char>(key >> 24), second = static_cast<char>((key >> 16) & 0xff);
        if (first == 'T' && (second == 'H' || second == 'N')) return std::nullopt;
        return machine_->readValue(key);
    }

private:
    std::shared_ptr<SimulatedMachine> machine_;
};

// `above` laid over an opaque `below`.
QColor over(const QColor& below, const QColor& above) {
    // Each channel is weighted by the upper colour's alpha: at 0.22, a channel of 0 over 1 gives
    // 0.78. The result is opaque, so it can serve as `below` for the next layer.
    double a = above.alphaF();
    return QColor::fromRgbF(static_cast<float>(above.redF() * a + below.redF() * (1 - a)),
                            static_cast<float>(above.greenF() * a + below.greenF() * (1 - a)),
                            static_cast<float>(above.blueF() * a + below.blueF() * (1 - a)));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected) {
    // The channel that is furthest off decides, so differences of 4, 4 and 4 pass while 5, 0 and 0
    // fail.
    int worst =
        std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                  std::abs(actual.blue() - expected.blue())});
    if (worst <= 4) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << actual.name().toStdString() << ", expected " << expected.name().toStdString();
}

TEST(DashboardRenderTest, WholeDashboardAt1000PixelsOnTheSimulatedMachine) {
    test::guiApp();
    test::ViewRig rig([](const Clock& clock) {
        return std::make_shared<WithoutStorage>(std::make_shared<SimulatedMachine>(clock));
    });
    for (int i = 0; i < 150; ++i) rig.sample();  // five minutes in: the long render, running hot
    rig.store->setPinned("Tp01", true);
    rig.store->setPinned("TB0T", true);
    rig.probe();

    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
    view.resize(1000, 880);
    view.show();
    // The view has to be laid out once before the page is asked for its height at this width.
    QApplication::processEvents();
    // Tall enough for the whole column, so nothing scrolls and the page is exactly 1000 wide.
    view.resize(1000, view.widget()->heightForWidth(1000) + 1);
    QApplication::processEvents();
    QWidget* page = view.widget();
    ASSERT_EQ(page->width(), 1000);
    QImage image = page->grab().toImage();
    // Saved ahead of the pixel checks, so the picture is there to look at when one of them fails.
    ASSERT_TRUE(image.save(KESTRUNE_BUILD_DIR "/dashboard-simulated-1000.png"));

    QWidget* canvas = view.schematicView()->canvas();
    // The image covers the page, not the canvas, so each sampled point needs the canvas's offset
    // within the page as well as the scale from schematic units to pixels.
    const QPoint origin = canvas->mapTo(page, QPoint(0, 0));
    const double scale = canvas->width() / SchematicGeometry::width;
    EXPECT_NEAR(canvas->height(), canvas->width() / 1.5, 0.5);
    auto pixel = [&](double x, double y) {
        return image.pixelColor(origin.x() + static_cast<int>(x * scale),
                                origin.y() + static_cast<int>(y * scale));
    };
    const QPalette palette = canvas->palette();
    const QColor base = controlBackground(palette);

    // The CPU tile, inside its border and clear of its text, on the chip package.
    auto cpu = rig.store->current().cpu;
    // The tint below is computed from this reading, so the test stops here if there is none.
    ASSERT_TRUE(cpu);
    QColor tint = faded(toQColor(Palette::heat(cpu, thresholds(HeatBand::standard))), 0.22);
    EXPECT_TRUE(
        near(pixel(SchematicGeometry::cpuBox.x + 8, SchematicGeometry::cpuBox.y + 8), over(base, tint)));

    // The middle of the first fan's arc, which runs clockwise from 12 o'clock.
    FanRing ring = FanRing::make(rig.store->fans(), 0);
    // A very short arc would leave too little colour around its middle to sample.
    ASSERT_GT(ring.share, 0.05);
    // The full arc spans share * 2 * pi, so its middle lies at share * pi. With a share of 0.5 the
    // angle is pi / 2, which puts the point 72 units right of the centre, at 3 o'clock. The cosine
    // is subtracted because y grows downwards in the image.
    const double angle = ring.share * std::numbers::pi, radius = 72;
    auto centre = SchematicGeometry::fanCenters[0];
    EXPECT_TRUE(near(pixel(centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)),
                     toQColor(ring.color)));

    // An SSD tile without a reading: idle grey over the logic board over the chassis.
    ASSERT_FALSE(rig.store->current().ssd);
    // The innermost call is the lowest layer; blending is not commutative, so the nesting has to
    // follow the order of painting.
    QColor board = over(over(base, faded(secondaryText(palette), 0.06)), faded(toQColor(Palette::mild), 0.1));
    QColor idle = over(board, faded(toQColor(Palette::idle), 0.22));
    EXPECT_TRUE(
        near(pixel(SchematicGeometry::ssdBoxes[0].x + 8, SchematicGeometry::ssdBoxes[0].y + 8), idle));
    EXPECT_TRUE(
        near(pixel(SchematicGeometry::ssdBoxes[1].x + 8, SchematicGeometry::ssdBoxes[1].y + 8), idle));
}

}  // namespace
}  // namespace kestrune
