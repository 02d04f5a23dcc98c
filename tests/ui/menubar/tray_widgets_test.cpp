// The panel, the tray item and the shell on a real store and monitor over fake ports, drawn offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <fstream>

#include "platform/desktop/xdg_autostart.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/ui/elided_label.h"
#include "platform/ui/stored_setting.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"
#include "support/view_rig.h"
#include "ui/menubar/kestrune_mac_app.h"
#include "ui/menubar/menu_panel.h"
#include "ui/menubar/menu_panel_model.h"
#include "ui/menubar/tray_item.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<SmcKeyProvider> simulatedMachine(const Clock& clock) {
    return std::make_shared<SimulatedMachine>(clock);
}

class TrayWidgets : public ::testing::Test {
protected:
    void SetUp() override { test::guiApp(); }
    static void settle() { QCoreApplication::processEvents(); }

    static std::vector<std::string> names(const std::vector<QWidget*>& widgets) {
        std::vector<std::string> out;
        for (auto* w : widgets) out.push_back(w->objectName().toStdString());
        return out;
    }
    static std::vector<std::string> texts(const QWidget& panel, const char* item) {
        std::vector<std::string> out;
        for (auto* label : panel.findChild<QWidget*>(item)->findChildren<QLabel*>()) {
            if (label->isVisibleTo(&panel)) out.push_back(label->text().toStdString());
        }
        return out;
    }

    test::ScratchDir scratch;
    XdgAutostart loginItem{scratch / "autostart", "/usr/bin/kestrune"};
};

TEST_F(TrayWidgets, PanelItemsInOrderBeforeReadingsAndWithoutSensors) {
    test::ViewRig rig;
    rig.service->down = true;
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    rig.sample();  // the AppleSMC service refuses: the store's error text
    settle();
    // Nothing read: the error says why, and no rows of "--" repeat it.
    EXPECT_EQ(names(panel.shownItems()),
              (std::vector<std::string>{"header", "connection", "error", "divider", "openDashboard",
                                        "settings", "menuBarMode", "openAtLogin", "quit"}));
    EXPECT_EQ(texts(panel, "connection"), std::vector<std::string>{"Measuring connection..."});
    EXPECT_EQ(panel.findChild<QLabel*>("error")->text().toStdString(), *rig.store->errorMessage());
}

// "Hot, performance reduced" beside the chip once squeezed "M2 Pro" to "M…".
TEST_F(TrayWidgets, TheLongestThermalPhraseLeavesTheChipNameWhole) {
    test::ViewRig rig;
    rig.systemInfo.thermal = ThermalState::serious;
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    rig.sample();
    settle();
    auto* chip = dynamic_cast<ElidedLabel*>(panel.findChild<QLabel*>("chip"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), "M2 Pro");
    EXPECT_EQ(chip->shownText(), "M2 Pro");
}

TEST_F(TrayWidgets, PanelItemsInOrderWithFansConnectionAndUpdateScript) {
    std::ofstream(scratch / "update.sh") << "#!/bin/sh\n";
    fs::permissions(scratch / "update.sh", fs::perms::owner_all);
    test::ViewRig rig(simulatedMachine);
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, scratch.path().string());
    panel.show();
    rig.sample();
    rig.probe();
    settle();
    EXPECT_EQ(names(panel.shownItems()),
              (std::vector<std::string>{"header", "readings", "connection", "divider", "openDashboard",
                                        "settings", "update", "menuBarMode", "openAtLogin", "quit"}));
    const auto rows = texts(panel, "readings");
    ASSERT_EQ(rig.store->fans().size(), 2u) << (rig.store->errorMessage() ? *rig.store->errorMessage() : "");
    ASSERT_EQ(rows.size(), 14u);  // five readings and two fans, two cells each
    EXPECT_EQ(rows[10], "Fan 1");
    EXPECT_EQ(rows[12], "Fan 2");
    EXPECT_NE(rows[1], "--");
    const auto connection = texts(panel, "connection");
    ASSERT_EQ(connection.size(), 3u);
    EXPECT_EQ(connection[0], "Connection");
    EXPECT_EQ(connection[1], rig.monitor->reading()->summary());
    EXPECT_EQ(connection[2], rig.monitor->reading()->detail());
    EXPECT_EQ(panel.width(), 290);

    // The script loses its execute permission: the entry goes at the next redraw, no restart needed.
    fs::permissions(scratch / "update.sh", fs::perms::owner_read | fs::perms::owner_write);
    rig.sample();
    settle();
    EXPECT_TRUE(panel.findChild<QWidget*>("update")->isHidden());
}

// A processor name as long as real ones get ends in an ellipsis in the header (the whole of it in the
// tooltip), the status dot stays inside, and the panel keeps its width and its border.
TEST_F(TrayWidgets, PanelHeaderElidesALongChipNameAndThePanelHasABorder) {
    test::ViewRig rig(simulatedMachine);
    rig.systemInfo.brand = "AMD Ryzen 7 PRO 7840U w/ Radeon 780M Graphics and a longtail";
    ASSERT_EQ(rig.systemInfo.brand.size(), 60u);
    rig.store.reset();  // the store reads the processor's name when it is made
    rig.store = std::make_unique<SensorStore>(
        SensorStore::Ports{rig.sensors(), rig.dispatch, rig.clock, rig.systemInfo, rig.defaults});
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    rig.sample();
    settle();
    const QImage picture = panel.grab().toImage();
    EXPECT_EQ(panel.width(), 290);

    auto* chip = panel.findChild<ElidedLabel*>("chip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text().toStdString(), rig.systemInfo.brand);
    EXPECT_TRUE(chip->shownText().endsWith(QChar(0x2026))) << chip->shownText().toStdString();
    EXPECT_EQ(chip->toolTip(), chip->text());
    QWidget* header = panel.findChild<QWidget*>("header");
    for (QWidget* w : header->findChildren<QWidget*>()) {
        const QRect where(w->mapTo(&panel, QPoint(0, 0)), w->size());
        EXPECT_TRUE(panel.rect().contains(where)) << w->metaObject()->className();
    }

    const QColor mid = panel.palette().color(QPalette::Mid);
    for (const QPoint edge :
         {QPoint(0, picture.height() / 2), QPoint(picture.width() - 1, picture.height() / 2),
          QPoint(picture.width() / 2, 0), QPoint(picture.width() / 2, picture.height() - 1)}) {
        EXPECT_EQ(picture.pixel(edge), mid.rgb()) << edge.x() << "," << edge.y();
    }
}

// A desktop font larger than the one the panel's width was made for (GNOME's) widens the panel rather than
// cut the menu bar's choice short.
TEST_F(TrayWidgets, TheMenuBarsChoiceShowsWholeInALargerFont) {
    test::ViewRig rig(simulatedMachine);
    const QFont usual = QGuiApplication::font();
    QFont large = usual;
    large.setPixelSize(22);
    QGuiApplication::setFont(large);
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    settle();
    auto* picker = panel.findChild<QComboBox*>();
    EXPECT_GE(picker->width(), picker->sizeHint().width());
    EXPECT_GT(panel.width(), MenuPanelModel::width);
    panel.hide();
    QGuiApplication::setFont(usual);
    MenuPanel usualPanel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    EXPECT_EQ(usualPanel.width(), MenuPanelModel::width);
}

TEST_F(TrayWidgets, AModeChosenInThePanelReachesTheLabelAtOnceAndPersists) {
    test::ViewRig rig(simulatedMachine);
    TrayItem tray(*rig.store, *rig.monitor, rig.views, rig.trayHosts);
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    rig.sample();
    settle();
    EXPECT_EQ(tray.label().mode, MenuBarMode::both);  // first run: no stored setting
    EXPECT_TRUE(QString::fromStdString(tray.label().text()).endsWith("\u00B7 --"));

    auto* picker = panel.findChild<QComboBox*>();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Temperature and latency");
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 2));
    // No event-loop turn in between.
    EXPECT_EQ(tray.label().mode, MenuBarMode::icon);
    EXPECT_EQ(tray.label().text(), "");
    EXPECT_EQ(rig.defaults.strings["menuBarMode"], "icon");

    // A later run reads it back.
    TrayItem restarted(*rig.store, *rig.monitor, rig.views, rig.trayHosts);
    EXPECT_EQ(restarted.label().mode, MenuBarMode::icon);
    MenuPanel reopened(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    EXPECT_EQ(reopened.findChild<QComboBox*>()->currentIndex(), 2);
}

TEST_F(TrayWidgets, OpenAtLoginShowsWhatIsReallyRegistered) {
    test::ViewRig rig(simulatedMachine);
    {
        MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
        auto* toggle = panel.findChild<QCheckBox*>("openAtLogin");
        EXPECT_FALSE(toggle->isChecked());
        toggle->click();
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_TRUE(fs::exists(scratch / "autostart" / "kestrune.desktop"));
    }
    // A new panel reads the registration at creation.
    MenuPanel again(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    EXPECT_TRUE(again.findChild<QCheckBox*>("openAtLogin")->isChecked());

    // The autostart folder cannot be made (a file stands where its parent should be): the switch stays off.
    std::ofstream(scratch / "config") << "not a folder";
    XdgAutostart broken(scratch / "config" / "autostart", "/usr/bin/kestrune");
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, broken, std::nullopt);
    auto* toggle = panel.findChild<QCheckBox*>("openAtLogin");
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(panel.launchAtLogin());
}

TEST_F(TrayWidgets, LabelAndPanelRedrawOncePerPublishedChange) {
    test::ViewRig rig(simulatedMachine);
    TrayItem tray(*rig.store, *rig.monitor, rig.views, rig.trayHosts);
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    panel.show();
    settle();
    const int trayBefore = tray.redrawCount();
    const int panelBefore = panel.renderCount();

    rig.sample();
    rig.probe();  // store and monitor both change in this turn
    settle();
    EXPECT_EQ(tray.redrawCount(), trayBefore + 1);
    EXPECT_EQ(panel.renderCount(), panelBefore + 1);

    // A hidden panel does not draw; it catches up when shown.
    panel.hide();
    rig.sample();
    settle();
    EXPECT_EQ(panel.renderCount(), panelBefore + 1);
    panel.show();
    EXPECT_EQ(panel.renderCount(), panelBefore + 2);

    // In icon mode the label reads nothing that samples change, so it is not redrawn.
    StoredSetting(rig.views.settings, "menuBarMode", "both").setValue("icon");
    const int iconRedraws = tray.redrawCount();
    rig.sample();
    settle();
    EXPECT_EQ(tray.redrawCount(), iconRedraws);
}

// With only the tray item to show, a sample that leaves its label as it is waits off the main thread;
// one that changes it, in whatever reading the user chose, comes at once with those that waited.
TEST_F(TrayWidgets, ASampleThatLeavesTheLabelAsItIsDoesNotWakeTheProgram) {
    test::ViewRig rig;
    TrayItem tray(*rig.store, *rig.monitor, rig.views, rig.trayHosts);
    rig.sample();
    settle();
    const std::size_t taken = rig.store->history().size();
    rig.values["Tp01"] = 40.2;  // still 40°
    rig.sample();
    EXPECT_EQ(rig.store->history().size(), taken);
    rig.values["Tp01"] = 44;  // the CPU average of Tp01 and Tp05: 42°
    rig.sample();
    settle();
    EXPECT_EQ(rig.store->history().size(), taken + 2);
    EXPECT_EQ(tray.label().temperature, "42°");

    StoredSetting(rig.views.settings, TrayReadings::sensorKey, {}).setValue("TB0T");
    StoredSetting(rig.views.settings, TrayReadings::key, "cpu").setValue("sensor");
    rig.values["Tp01"] = 48;  // no longer shown
    rig.sample();
    EXPECT_EQ(rig.store->history().size(), taken + 2);
    rig.values["TB0T"] = 50;
    rig.sample();
    settle();
    EXPECT_EQ(rig.store->history().size(), taken + 4);
    EXPECT_EQ(tray.label().temperature, "50°");
}

// The drop-down and the dashboard show every sample: while either is open nothing waits, and what
// waited comes as it opens.
TEST_F(TrayWidgets, WhileAWindowIsOpenEverySampleComesAtOnce) {
    test::ViewRig rig;
    KestruneMacApp app(rig.shell(rig.views, loginItem));
    SensorStore& store = app.store();
    rig.sample();
    settle();
    const std::size_t taken = store.history().size();
    rig.sample();
    EXPECT_EQ(store.history().size(), taken);

    app.openDashboard();
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(store.history().size(), taken + 1);
    rig.sample();
    EXPECT_EQ(store.history().size(), taken + 2);

    app.dashboard()->close();
    settle();
    rig.sample();
    EXPECT_EQ(store.history().size(), taken + 2);
    app.showPanel(QRect(500, 0, 24, 24));
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(store.history().size(), taken + 3);
    app.panel().hide();
}

TEST_F(TrayWidgets, ShellSharesTheStoreItIsGivenAndOpensOneDashboard) {
    test::ViewRig rig(simulatedMachine);
    auto smcQueues = [&] {
        return std::count_if(rig.dispatch.made.begin(), rig.dispatch.made.end(),
                             [](const auto& q) { return q.first == "kestrune.smc"; });
    };
    const auto queuesBefore = smcQueues();
    KestruneMacApp::Environment environment = rig.shell(rig.views, loginItem);
    KestruneMacApp app(std::move(environment));
    EXPECT_EQ(app.dashboard(), nullptr);  // not opened at start
    EXPECT_EQ(smcQueues(), queuesBefore + 1);

    app.openDashboard();
    QWidget* window = app.dashboard();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Kestrune for Mac");
    // The whole window, its frame included, within the screen: capped sizes where the screen is small.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_LE(window->width(), KestruneMacApp::dashboardWidth);
    EXPECT_LE(window->minimumWidth(), KestruneMacApp::dashboardMinWidth);
    EXPECT_TRUE(window->isVisible());

    window->close();  // closing keeps everything running
    rig.sample();
    settle();
    EXPECT_FALSE(window->isVisible());
    app.openDashboard();
    EXPECT_EQ(app.dashboard(), window);  // the same window, raised again
    EXPECT_TRUE(window->isVisible());

    app.showPanel(QRect(500, 0, 24, 24));
    app.panel().hide();
    EXPECT_EQ(smcQueues(), queuesBefore + 1);

    bool quit = false;
    QObject::connect(&app, &KestruneMacApp::quitRequested, [&] { quit = true; });
    app.panel().findChild<QPushButton*>("quit")->click();
    EXPECT_TRUE(quit);
}

TEST(KestruneMacAppTest, TheDashboardOpensWithinTheScreensAvailableArea) {
    struct Row {
        QRect area;
        QRect frame;
        QSize minimum;
    };
    const Row rows[] = {
        {QRect(0, 0, 1920, 1080), QRect(460, 100, 1000, 880), QSize(760, 600)},
        {QRect(0, 0, 640, 480), QRect(0, 0, 640, 480), QSize(640, 480)},
        {QRect(0, 32, 1280, 768), QRect(140, 32, 1000, 768), QSize(760, 600)},
        {QRect(1920, 0, 800, 600), QRect(1920, 0, 800, 600), QSize(760, 600)},
        {QRect(0, 0, 0, 0), QRect(0, 0, 1, 1), QSize(1, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.area.width());
        EXPECT_EQ(KestruneMacApp::dashboardFrame(row.area), row.frame);
        EXPECT_EQ(KestruneMacApp::dashboardMinimum(row.area), row.minimum);
    }
}

}  // namespace
}  // namespace kestrune
