// Temperatures in Fahrenheit on every surface, and the settings window: operable from the keyboard,
// named for accessibility tools, in step with the panel both ways, and kept between runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <set>

#include "core/alerts/alert.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/ui/view_context.h"
#include "support/gui_test_app.h"
#include "support/scratch_dir.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/history_chart.h"
#include "ui/dashboard/schematic_model.h"
#include "ui/dashboard/schematic_view.h"
#include "ui/dashboard/sensors_section.h"
#include "ui/menubar/kestrune_mac_app.h"
#include "ui/menubar/menu_panel.h"
#include "ui/menubar/settings_window.h"
#include "ui/menubar/tray_item.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {
namespace {

class UnitsAndSettings : public ::testing::Test {
protected:
    void SetUp() override { test::guiApp(); }
    static void settle() { QApplication::processEvents(); }

    static std::vector<std::string> texts(const QWidget& panel, const char* item) {
        std::vector<std::string> out;
        for (auto* label : panel.findChild<QWidget*>(item)->findChildren<QLabel*>())
            if (label->isVisibleTo(&panel)) out.push_back(label->text().toStdString());
        return out;
    }
    static bool has(const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }

    // The application on the rig's ports, as the program makes it, with its views on `views`.
    std::unique_ptr<KestruneMacApp> makeApp(test::ViewRig& rig, ViewContext& views) {
        return std::make_unique<KestruneMacApp>(rig.shell(views, loginItem));
    }

    test::ScratchDir scratch;
    XdgAutostart loginItem{scratch / "autostart", "/usr/bin/kestrune"};
};

TEST_F(UnitsAndSettings, PanelAndTrayInFahrenheitAndBackWithoutANewSample) {
    test::ViewRig rig;
    rig.values["Tp01"] = rig.values["Tp05"] = 49.5;
    rig.values["TB0T"] = 36.6;
    MenuPanel panel(*rig.store, *rig.monitor, rig.views, loginItem, std::nullopt);
    TrayItem tray(*rig.store, *rig.monitor, rig.views, rig.trayHosts);
    panel.show();
    rig.sample();
    settle();
    EXPECT_EQ(tray.label().text(), "50\u00B0 \u00B7 --");
    EXPECT_TRUE(has(texts(panel, "readings"), "49.5 \u00B0C"));

    rig.views.unit.set(TemperatureUnit::fahrenheit);
    settle();
    EXPECT_EQ(tray.label().text(), "121\u00B0 \u00B7 --");
    const auto rows = texts(panel, "readings");
    EXPECT_TRUE(has(rows, "121.1 \u00B0F")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(has(rows, "97.9 \u00B0F"));  // the battery
    // Colours stay with the Celsius bands: 36.6 is a warm battery in either unit.
    EXPECT_EQ(
        MenuPanelModel::reading("Battery", 36.6, thresholds(HeatBand::battery), TemperatureUnit::fahrenheit)
            .color,
        Palette::warm);
    panel.grab().save(KESTRUNE_BUILD_DIR "/panel-fahrenheit.png");
}

TEST_F(UnitsAndSettings, DashboardInFahrenheit) {
    test::ViewRig rig([](const Clock& clock) { return std::make_shared<SimulatedMachine>(clock); });
    for (int i = 0; i < 150; ++i) rig.sample();  // five minutes in: the long render, running hot
    rig.store->setPinned("Tp01", true);
    rig.probe();
    rig.views.unit.set(TemperatureUnit::fahrenheit);

    DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
    view.resize(1000, 880);
    view.show();
    settle();
    view.resize(1000, view.widget()->heightForWidth(1000) + 1);
    settle();

    // The chart's shown temperature axis is the Fahrenheit one, spanning the Celsius range converted.
    QChart* chart = view.historyChart()->findChild<QChartView*>()->chart();
    auto shownAxes = [chart] {
        std::vector<QValueAxis*> shown;
        for (auto* axis : chart->axes(Qt::Vertical))
            if (axis->isVisible()) shown.push_back(qobject_cast<QValueAxis*>(axis));
        return shown;
    };
    auto shown = shownAxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->titleText(), "\u00B0F");
    EXPECT_DOUBLE_EQ(shown[0]->min(), 68);
    EXPECT_DOUBLE_EQ(shown[0]->max(), 230);

    // Every temperature text in the window: none says Celsius, and the cards' maxima say Fahrenheit.
    std::vector<std::string> all;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view)) all.push_back(label->text().toStdString());
    for (const auto& text : all) EXPECT_EQ(text.find("\u00B0C"), std::string::npos) << text;
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const std::string& t) {
        return t.find(", max ") != std::string::npos && t.find("\u00B0F") != std::string::npos;
    }));
    const auto model = SchematicModel::make(rig.store->current(), rig.store->fans(), "M2 Pro", std::nullopt,
                                            std::nullopt, TemperatureUnit::fahrenheit);
    EXPECT_EQ(model.cpu.unit, "\u00B0F avg");
    EXPECT_EQ(model.battery.caption, "\u00B0F, keep under 95 for battery health");
    view.widget()->grab().save(KESTRUNE_BUILD_DIR "/dashboard-fahrenheit.png");

    // Back to Celsius: the same window, redrawn at once.
    rig.views.unit.set(TemperatureUnit::celsius);
    settle();
    shown = shownAxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->titleText(), "\u00B0C");
}

TEST_F(UnitsAndSettings, SettingsWindowByKeyboardWithAccessibleNamesAndInStepWithThePanel) {
    test::ViewRig rig;
    auto app = makeApp(rig, rig.views);
    app->openSettings();
    SettingsWindow* window = app->settingsWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    settle();

    // Every control is named for accessibility tools, and Tab reaches each of them (the unit pair as
    // one stop, whose arrow keys move within it).
    std::set<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w)) continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        if (w != window->fahrenheitButton()) controls.insert(w);
    }
    EXPECT_EQ(controls.size(), 11u);
    QApplication::setActiveWindow(window);
    window->celsiusButton()->setFocus();
    std::set<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : controls) EXPECT_TRUE(reached.count(w)) << w->accessibleName().toStdString();

    // The unit by arrow key: stored, and every view's unit follows.
    window->celsiusButton()->setFocus();
    QTest::keyClick(window->celsiusButton(), Qt::Key_Right);
    EXPECT_TRUE(window->fahrenheitButton()->isChecked());
    EXPECT_EQ(rig.defaults.string(TemperatureUnits::key), "fahrenheit");
    EXPECT_EQ(rig.views.unit.current(), TemperatureUnit::fahrenheit);

    // Notifications off by the space bar: stored, and the switches per kind wait greyed.
    QTest::keyClick(window->notificationsBox(), Qt::Key_Space);
    EXPECT_EQ(rig.defaults.string(AlertOptions::enabledKey), "false");
    EXPECT_FALSE(window->kindBox(0)->isEnabled());
    EXPECT_FALSE(AlertOptions::read(rig.defaults).enabled);
    QTest::keyClick(window->notificationsBox(), Qt::Key_Space);
    QTest::keyClick(window->kindBox(3), Qt::Key_Space);
    const AlertOptions options = AlertOptions::read(rig.defaults);
    EXPECT_TRUE(options.enabled && options.hot && options.thermal && options.fan);
    EXPECT_FALSE(options.connection);
    EXPECT_EQ(options.unit, TemperatureUnit::fahrenheit);
    EXPECT_FALSE(options.slowAboveMs);  // off until the user says how slow

    // The slow connection's limit by keyboard: typed and confirmed, stored; 0 is off again.
    EXPECT_EQ(window->slowAboveBox()->text(), "Off");
    window->slowAboveBox()->setFocus();
    window->slowAboveBox()->selectAll();
    QTest::keyClicks(window->slowAboveBox(), "250");
    QTest::keyClick(window->slowAboveBox(), Qt::Key_Return);
    EXPECT_EQ(AlertOptions::read(rig.defaults).slowAboveMs, 250);
    window->slowAboveBox()->selectAll();
    QTest::keyClicks(window->slowAboveBox(), "0");
    QTest::keyClick(window->slowAboveBox(), Qt::Key_Return);
    EXPECT_FALSE(AlertOptions::read(rig.defaults).slowAboveMs);
    EXPECT_EQ(window->slowAboveBox()->text(), "Off");

    // The menu-bar mode and the login item, both ways.
    auto* panelPicker = app->panel().findChild<QComboBox*>();
    QTest::keyClick(window->modePicker(), Qt::Key_Down);
    EXPECT_EQ(rig.defaults.string(MenuBarModes::key), "temperature");
    EXPECT_EQ(panelPicker->currentText(), "Temperature only");
    panelPicker->setCurrentIndex(2);
    emit panelPicker->activated(2);
    EXPECT_EQ(window->modePicker()->currentText(), "Icon only");

    // The tray's temperature by keyboard here, or one sensor as a sensor row's context menu chooses it:
    // stored, and the picker shows the sensor by its name.
    EXPECT_EQ(window->readingPicker()->currentText(), "CPU average");
    EXPECT_EQ(window->readingPicker()->count(), 4);  // no sensor chosen yet
    QTest::keyClick(window->readingPicker(), Qt::Key_End);
    EXPECT_EQ(rig.defaults.string(TrayReadings::key), "hottest");
    rig.dispatch.advance(std::chrono::seconds(0));
    std::string name = "Tp01";
    for (const Sensor& sensor : app->store().sensors())
        if (sensor.key == "Tp01") name = sensor.label();
    app->showInMenuBar("Tp01");
    EXPECT_EQ(rig.defaults.string(TrayReadings::sensorKey), "Tp01");
    EXPECT_EQ(rig.defaults.string(TrayReadings::key), "sensor");
    EXPECT_EQ(window->readingPicker()->currentText().toStdString(), name);
    QTest::keyClick(window->readingPicker(), Qt::Key_Home);
    EXPECT_EQ(rig.defaults.string(TrayReadings::key), "cpu");
    EXPECT_EQ(window->readingPicker()->count(), 5);  // the chosen sensor stays on offer

    QTest::keyClick(window->openAtLoginBox(), Qt::Key_Space);
    EXPECT_TRUE(loginItem.isEnabled());
    EXPECT_TRUE(app->panel().launchAtLogin());
    app->panel().findChild<QCheckBox*>("openAtLogin")->click();
    EXPECT_FALSE(loginItem.isEnabled());
    EXPECT_FALSE(window->openAtLoginBox()->isChecked());

    window->grab().save(KESTRUNE_BUILD_DIR "/settings-window.png");
    // Escape closes it; the panel's button opens the same window again.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    app->panel().findChild<QPushButton*>("settings")->click();
    EXPECT_EQ(app->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(UnitsAndSettings, WarmAndHotByKeyboardRefusedWithAReasonOrTakenByEveryViewAtOnce) {
    test::ViewRig rig;
    auto app = makeApp(rig, rig.views);
    rig.dispatch.advance(std::chrono::seconds(2));
    const std::optional<double> cpu = app->store().current().cpu;
    ASSERT_TRUE(cpu && *cpu > 30) << "the rig's CPU must be warm enough to be made hot";
    app->openDashboard();
    app->openSettings();
    SettingsWindow* window = app->settingsWindow();
    QApplication::setActiveWindow(window);
    auto type = [&](QLineEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    auto cpuTile = [&] {
        return static_cast<DashboardView*>(app->dashboard())->schematicView()->model().cpu.color;
    };
    auto cpuRow = [&] { return app->panel().model().rows[0].color; };
    const Color before = cpuTile();
    ASSERT_NE(before, Palette::hot);
    EXPECT_EQ(window->warmField(0)->text(), "70");
    EXPECT_EQ(window->hotField(0)->text(), "90");
    EXPECT_FALSE(window->warmField(0)->accessibleName().isEmpty());

    struct Refused {
        const char* warm;
        const char* hot;
        const char* reason;
    };
    for (const Refused& r :
         {Refused{"95", "90", "Warm must be under hot"}, Refused{"90", "90", "Warm must be under hot"},
          Refused{"70", "500", "From 20 \u00B0C to 120 \u00B0C"},
          Refused{"10", "90", "From 20 \u00B0C to 120 \u00B0C"}, Refused{"warm", "90", "Enter a number"}}) {
        SCOPED_TRACE(std::string(r.warm) + " " + r.hot);
        type(window->hotField(0), r.hot);
        type(window->warmField(0), r.warm);
        EXPECT_EQ(window->heatReason(0)->text().toStdString(), r.reason);
        EXPECT_FALSE(rig.defaults.string("heatCpu"));
        EXPECT_EQ(rig.views.unit.heat(), HeatScale{});
        EXPECT_EQ(cpuTile(), before);
    }

    // Hot from where the CPU is now: the tile and the panel's row turn hot at once, with no new sample.
    const int hot = static_cast<int>(std::floor(*cpu));
    type(window->warmField(0), std::to_string(hot - 5).c_str());
    type(window->hotField(0), std::to_string(hot).c_str());
    EXPECT_TRUE(window->heatReason(0)->text().isEmpty());
    EXPECT_EQ(rig.defaults.string("heatCpu"), std::to_string(hot - 5) + "," + std::to_string(hot));
    EXPECT_EQ(rig.views.unit.heat().hot(&Summaries::cpu), hot);
    EXPECT_EQ(rig.views.unit.heat().hot(&Summaries::gpu), 90);  // each summary its own
    EXPECT_EQ(cpuTile(), Palette::hot);
    EXPECT_EQ(cpuRow(), Palette::hot);
    EXPECT_EQ(AlertOptions::read(rig.defaults).heat.hot(&Summaries::cpu), hot);

    // In Fahrenheit the fields show and take that unit; the other summaries keep their defaults.
    const int ssd = static_cast<int>(SummaryInfo::indexOf(&Summaries::ssd));
    window->fahrenheitButton()->click();
    EXPECT_EQ(window->hotField(ssd)->text(), "158");
    type(window->hotField(ssd), "131");
    EXPECT_EQ(window->heatReason(ssd)->text().toStdString(), "Warm must be under hot");  // warm is 140 °F
    type(window->warmField(ssd), "113");  // the hot typed still stands beside it: the pair is taken
    EXPECT_EQ(rig.views.unit.heat().of(&Summaries::ssd), (Thresholds{45, 45, 55}));
    EXPECT_EQ(rig.views.unit.heat().of(SensorGroup::storage), (Thresholds{45, 45, 55}));  // the drives' rows
    EXPECT_EQ(window->hotField(ssd)->text(), "131");
    const int battery = static_cast<int>(SummaryInfo::indexOf(&Summaries::battery));
    type(window->warmField(battery), "300");
    EXPECT_EQ(window->heatReason(battery)->text().toStdString(), "From 68 \u00B0F to 248 \u00B0F");
}

TEST_F(UnitsAndSettings, TheUnitIsKeptInTheSettingsFileAndAnythingElseThereReadsAsCelsius) {
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    {
        SettingsUserDefaults defaults;
        ViewContext views(defaults);
        test::ViewRig rig;
        auto app = makeApp(rig, views);
        app->openSettings();
        app->settingsWindow()->fahrenheitButton()->click();
    }
    {
        SettingsUserDefaults defaults;  // the next run
        ViewContext views(defaults);
        test::ViewRig rig;
        auto app = makeApp(rig, views);
        EXPECT_EQ(views.unit.current(), TemperatureUnit::fahrenheit);
        app->openSettings();
        EXPECT_TRUE(app->settingsWindow()->fahrenheitButton()->isChecked());
    }
    const QString file = folder.path() + "/Kestrune/Kestrune.conf";
    for (const QByteArray& value : {QByteArray("kelvin"), QByteArray("Fahrenheit"), QByteArray("42"),
                                    QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12junk)")}) {
        SCOPED_TRACE(value.toStdString());
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[General]\ntemperatureUnit=" + value + "\nnotifications=maybe\n");
        }
        SettingsUserDefaults defaults;
        ViewContext views(defaults);
        views.unit.set(TemperatureUnit::fahrenheit);
        test::ViewRig rig;
        auto app = makeApp(rig, views);
        EXPECT_EQ(views.unit.current(), TemperatureUnit::celsius);
        const AlertOptions options = AlertOptions::read(defaults);
        EXPECT_EQ(options.unit, TemperatureUnit::celsius);
        EXPECT_TRUE(options.enabled);  // an unreadable switch is on
        app->openSettings();
        EXPECT_TRUE(app->settingsWindow()->celsiusButton()->isChecked());
    }
}

}  // namespace
}  // namespace kestrune
