// The real program in a real panel: Xfce's panel (its status tray hosts StatusNotifierItems) on a dark
// and on a light background, with no portal to say which: the panel's own settings tell. The item's
// temperature digits must stand out from the panel by at least 4.5 : 1 on both by their own ink,
// measured from the screen's own pixels.
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <map>

#include "platform/desktop/panel/tray_ink.h"
#include "support/gui_test_app.h"
#include "ui/session/desktop_session.h"

namespace kestrune {
namespace {

const QString program = QStringLiteral(KESTRUNE_BUILD_DIR "/app/kestrune");
const QString screenshots = QStringLiteral(KESTRUNE_BUILD_DIR "/screenshots");
constexpr int panelHeight = 30;

// One panel along the top edge holding only the status tray, in a solid colour.
QByteArray panelConfiguration(const QColor& background) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%1"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="%2"/>
        <value type="double" value="%3"/>
        <value type="double" value="%4"/>
        <value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)")
        .arg(panelHeight)
        .arg(background.redF())
        .arg(background.greenF())
        .arg(background.blueF())
        .toUtf8();
}

// What the picture of the panel shows of the item: its extent, the contrast of its most distinct pixels
// against the panel's own colour, and how many of its pixels are of the other lightness than those (the
// light ink inside a dark outline, which the outline alone would let pass).
struct ItemOnPanel {
    QColor background;
    QRect extent;
    int legiblePixels = 0;  // pixels at 4.5 : 1 or more against the background
    double bestContrast = 1;
    int otherLightness = 0;
};

ItemOnPanel measure(const QImage& strip) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x) ++counts[strip.pixel(x, y) & 0xffffff];
    ItemOnPanel result;
    result.background = QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                            return a.second < b.second;
                                        })->first);
    auto contrastAt = [&](int x, int y) {
        return TrayInk::contrast(QColor::fromRgb(strip.pixel(x, y)), result.background);
    };
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (contrastAt(x, y) >= 1.5) result.extent |= QRect(x, y, 1, 1);
    if (!result.extent.isValid()) return result;
    // This host fits the item into a square box, where it draws the digits alone.
    const QRect digits = result.extent;
    int lighter = 0, darker = 0;
    const double panel = TrayInk::contrast(result.background, Qt::black);
    for (int y = digits.top(); y <= digits.bottom(); ++y) {
        for (int x = digits.left(); x <= digits.right(); ++x) {
            const double contrast = contrastAt(x, y);
            result.bestContrast = std::max(result.bestContrast, contrast);
            if (contrast >= 4.5) ++result.legiblePixels;
            if (contrast < 1.02) continue;
            const QColor pixel = QColor::fromRgb(strip.pixel(x, y));
            ++(TrayInk::contrast(pixel, Qt::black) > panel ? lighter : darker);
        }
    }
    result.otherLightness = std::min(lighter, darker);
    return result;
}

struct PanelCase {
    const char* name;
    QColor background;
};

class RealPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(RealPanel, TheItemsDigitsStandOutFromThePanel) {
    test::guiApp();
    test::DesktopSession session;
    ASSERT_TRUE(session.ready()) << session.failure().toStdString();
    const QString folder = session.home() + "/.config/xfce4/xfconf/xfce-perchannel-xml";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile file(folder + "/xfce4-panel.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(panelConfiguration(GetParam().background));
    }
    session.start("xfce4-panel", {"--disable-wm-check"});
    QDBusConnection bus = session.bus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher").value(); }, 20000))
        << "the panel's status tray did not start";

    session.start(program, {"--simulate"});
    const QRect strip(0, 0, 1280, panelHeight);
    const QString file = screenshots + QStringLiteral("/tray-%1-panel.png").arg(GetParam().name);
    ItemOnPanel item;
    // The item shows the thermometer first and the digits once the first sample is in; wait for a
    // picture at least as wide as it is high.
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!session.screenshot(strip, file)) return false;
            item = measure(QImage(file).convertToFormat(QImage::Format_RGB32));
            return item.extent.isValid() && item.extent.width() >= item.extent.height();
        },
        30000);
    ASSERT_TRUE(shown) << "no item with digits on the panel; extent " << item.extent.width() << "x"
                       << item.extent.height();
    EXPECT_LT(TrayInk::contrast(item.background, GetParam().background), 1.1) << "not the panel's colour";
    EXPECT_GE(item.bestContrast, 4.5);
    // The panel's colour is in Xfce's settings: the digits stand out by their own ink, not an outline.
    EXPECT_LE(item.otherLightness, item.legiblePixels / 20) << "the digits are outlined";
    EXPECT_GE(item.legiblePixels, 2 * item.extent.height()) << "too few pixels stand out to read digits";
    // Drawn at a size a person reads: this host fits every picture into its square icon box.
    EXPECT_GE(item.extent.height(), 10);
    std::printf("%s panel %s: item %dx%d, contrast %.1f : 1, %d legible pixels\n", GetParam().name,
                qPrintable(item.background.name()), item.extent.width(), item.extent.height(),
                item.bestContrast, item.legiblePixels);
    // A close-up of the item for the record.
    session.screenshot(item.extent.adjusted(-8, -4, 8, 4) & strip,
                       screenshots + QStringLiteral("/tray-%1-panel-item.png").arg(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(DarkAndLight, RealPanel,
                         ::testing::Values(PanelCase{"dark", QColor(0x35, 0x35, 0x35)},
                                           PanelCase{"light", QColor(0xf0, 0xf0, 0xf0)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune
