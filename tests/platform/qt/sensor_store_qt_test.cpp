// The store wired as the application wires it: sampling on its own thread, results applied on the GUI
// thread through the Qt event loop, pins kept in QSettings.
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

#include "platform/clock/system_clock.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "support/core_test_app.h"

namespace kestrune {
namespace {

TEST(SensorStoreQtTest, AppliesOnTheGuiThreadAndKeepsPinsInTheSettingsFile) {
    auto& app = test::coreApp();
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());

    SystemClock clock;
    auto machine = std::make_shared<SimulatedMachine>(clock);
    StandInIOKit iokit;
    iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
    QtDispatch dispatch;
    SimulatedSystemInfo systemInfo(*machine);
    SmcSensors controller(iokit);
    {
        SettingsUserDefaults defaults;
        SensorStore store({controller, dispatch, clock, systemInfo, defaults});
        QEventLoop loop;
        store.observe([&] {
            EXPECT_EQ(QThread::currentThread(), app.thread());
            QTimer::singleShot(0, &loop, &QEventLoop::quit);  // after the change is applied
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // only a hang fails
        loop.exec();
        EXPECT_EQ(store.history().size(), 1u);
        store.setPinned("TB0T", true);
        store.setPinned("Tp01", true);
    }
    // The next run finds them.
    SettingsUserDefaults defaults;
    SensorStore store({controller, dispatch, clock, systemInfo, defaults});
    EXPECT_EQ(store.pinned(), (std::vector<std::string>{"TB0T", "Tp01"}));
}

}  // namespace
}  // namespace kestrune
