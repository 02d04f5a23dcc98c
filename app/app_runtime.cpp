#include "app/app_runtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "platform/desktop/process_launch.h"
#include "platform/desktop/update_launcher.h"
#include "platform/ui/stored_setting.h"

namespace kestrune {

AppRuntime::AppRuntime(const CommandLine& command, const Environment& environment)
    : defaults_(settingsStorageFor(environment)),
      views_(defaults_),
      loginItem_(XdgAutostart::autostartDirectory(environment).value_or(std::filesystem::path()),
                 QCoreApplication::applicationFilePath().toStdString()),
      notifier_(QDBusConnection::sessionBus(), DesktopNotifier::routeFor()),
      launcher_(
          environment("TERMINAL"),
          [path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin")](const std::string& program) {
              return UpdateLauncher::onPath(program, path);
          },
          launchDetached) {
    // A read-only home or a full disk: said once on stderr and once in the window, and the changes live
    // on in memory until quit.
    defaults_.onWriteFailure([this](const std::string& why) {
        std::fprintf(stderr, "kestrune: %s; changes are kept until Kestrune quits\n", why.c_str());
        views_.settings.setSaveFailure(QString::fromStdString(why));
    });
    if (defaults_.inMemory()) {
        std::fputs(settingsStorageFor(environment) == SettingsUserDefaults::Storage::file
                       ? "kestrune: the settings file is not a regular file; settings are kept in memory "
                         "until Kestrune quits\n"
                       : "kestrune: no home folder (HOME is unset); settings are kept in memory until "
                         "Kestrune quits\n",
                   stderr);
    }
    // After the settings say where their failures go: the back end may move an earlier version's keys.
    backEnd_.emplace(command, environment, BackEnd::Ports{dispatch_, runLoop_, defaults_, &notifier_});
    BackEnd& backEnd = *backEnd_;
    app_ = std::make_unique<KestruneMacApp>(KestruneMacApp::Environment{
        .store = backEnd.store(),
        .connection = backEnd.connection(),
        .systemInfo = backEnd.systemInfo(),
        .views = views_,
        .loginItem = loginItem_,
        .launcher = launcher_,
        .trayHosts = trayHosts_,
        .sourceDir = UpdateLauncher::checkoutOf(QCoreApplication::applicationFilePath().toStdString(),
                                                KESTRUNE_BUILD_DIR, KESTRUNE_SOURCE_DIR),
    });
    app_->setHistory({backEnd.historyReader(), backEnd.history()});
    // Alerts follow the stored choices as the settings window changes them, and the user's limits on
    // single sensors as the sensor rows set them.
    AlertMonitor& alerts = *backEnd.alerts();
    for (const char* key : AlertOptions::keys()) {
        auto* setting = new StoredSetting(views_.settings, key, {}, app_.get());
        QObject::connect(setting, &StoredSetting::changed, setting,
                         [this, &alerts] { alerts.setOptions(AlertOptions::read(defaults_)); });
    }
    auto* limits = new StoredSetting(views_.settings, StoredSensorLimits::key, {}, app_.get());
    QObject::connect(limits, &StoredSetting::changed, limits,
                     [this, &alerts] { alerts.setLimits(StoredSensorLimits::read(defaults_)); });
}

AppRuntime::~AppRuntime() {
    // The views stop following the store and the monitor before the back end hands over what is left.
    app_.reset();
}

}  // namespace kestrune
