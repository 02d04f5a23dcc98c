#include "app/app_runtime.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <thread>

#include "core/sampling/sensor_keys_upgrade.h"
#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"
#include "platform/desktop/process_launch.h"
#include "platform/desktop/update_launcher.h"
#include "platform/dispatch/bounded_call.h"
#include "platform/dispatch/thread_name.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/sources/deadline_source.h"
#include "platform/sources/machine_sources.h"
#include "platform/sources/no_sensors_source.h"
#include "platform/system/linux_system_info.h"
#include "platform/ui/stored_setting.h"

namespace kestrune {

namespace {

[[noreturn]] void endNow(int status) {
    // Only our own streams: flushing every stream would wait on the lock of the one a stuck read holds.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// The machine's sensors, listed on a thread of their own: a driver that never answers while libsensors
// lists the chips leaves the program running without sensors (the store says the service is not
// there) rather than hanging at start with the single-instance name taken.
std::shared_ptr<SourcesProvider> machineSourcesWithin(std::chrono::seconds bound) {
    auto sources = callWithin("kestrune.list", bound, [] { return makeMachineSources(); });
    if (!sources) {
        std::fputs("kestrune: the sensors did not answer while being listed; going on without them\n",
                   stderr);
        return nullptr;
    }
    return std::move(*sources);
}

SettingsUserDefaults::Storage settingsStorage(const AppRuntime::Environment& environment) {
    // Without a home folder (and no absolute XDG_CONFIG_HOME) there is nowhere to keep settings.
    return XdgAutostart::autostartDirectory(environment) ? SettingsUserDefaults::Storage::file
                                                         : SettingsUserDefaults::Storage::memory;
}

std::unique_ptr<SystemInfo> makeSystemInfo(StandInIOKit& iokit, std::shared_ptr<SimulatedMachine>& machine,
                                           std::shared_ptr<SourcesProvider>& sources, Clock& clock,
                                           const CommandLine& command) {
    if (command.simulate) {
        machine = std::make_shared<SimulatedMachine>(
            clock, command.simulateHot ? SimulatedMachine::Scenario::hot : SimulatedMachine::Scenario::cycle);
        iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
        return std::make_unique<SimulatedSystemInfo>(*machine);
    }
    // Without sensors there is no controller either: the store says what is missing (NoSensorsSource).
    sources = machineSourcesWithin(AppRuntime::startBound);
    return std::make_unique<LinuxSystemInfo>();
}

}  // namespace

AppRuntime::AppRuntime(const CommandLine& command, const Environment& environment)
    : defaults_(settingsStorage(environment)),
      views_(defaults_),
      systemInfo_(makeSystemInfo(iokit_, machine_, sources_, clock_, command)),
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
        std::fputs(settingsStorage(environment) == SettingsUserDefaults::Storage::file
                       ? "kestrune: the settings file is not a regular file; settings are kept in memory "
                         "until Kestrune quits\n"
                       : "kestrune: no home folder (HOME is unset); settings are kept in memory until "
                         "Kestrune quits\n",
                   stderr);
    }
    // The SMC client reads the simulated laptop; the machine's own sources are read directly, and a
    // machine without any is told so in its own words, not the controller's.
    if (machine_)
        controller_ = std::make_unique<SmcSensors>(iokit_);
    else if (!sources_)
        noSensors_ = std::make_unique<NoSensorsSource>();
    std::optional<std::map<std::string, std::string>> renames;
    if (sources_) {
        hwmonWatch_ = std::make_unique<HwmonWatch>([sources = sources_.get()] { sources->machineChanged(); });
        sources_->setWatched(hwmonWatch_->watching());
        // Settings and history an earlier version wrote on this machine name sensors by keys it made
        // up; they are moved to the sensors' identities once, before anything reads them.
        renames = sources_->legacyKeys();
        SensorKeysUpgrade::run(defaults_, *renames);
    }
    // A connection kept from another network may be dead without knowing it. The watcher is joined
    // when the connection monitor goes, before the session does.
    pathMonitor_.setNetworkChangeHandler([this] { session_.startFresh(); });
    // The history file: written on its own queue, read by the dashboard through a second connection.
    if (auto file = SqliteHistoryDatabase::defaultPath(environment)) {
        auto database = std::make_unique<SqliteHistoryDatabase>(*file, clock_);
        if (renames) database->renameSensors(std::move(*renames));
        history_ =
            std::make_unique<HistoryRecorder>(HistoryRecorder::Ports{dispatch_, clock_, std::move(database)});
        historyReader_ =
            std::make_unique<SqliteHistoryDatabase>(*file, clock_, SqliteHistoryDatabase::Mode::read);
    }
    app_ = std::make_unique<KestruneMacApp>(KestruneMacApp::Environment{
        .store = {.sources = sources_      ? static_cast<SensorSources&>(*sources_)
                             : controller_ ? static_cast<SensorSources&>(*controller_)
                                           : *noSensors_,
                  .dispatch = dispatch_,
                  .clock = clock_,
                  .systemInfo = *systemInfo_,
                  .defaults = defaults_},
        .connection = {.dispatch = dispatch_,
                       .pathMonitor = pathMonitor_,
                       .session = session_,
                       .runLoop = runLoop_,
                       .backgroundTasks = backgroundTasks_,
                       .clock = clock_,
                       .pingURL = std::string(ConnectionMonitor::pingURL)},
        .systemInfo = *systemInfo_,
        .views = views_,
        .loginItem = loginItem_,
        .launcher = launcher_,
        .trayHosts = trayHosts_,
        .sourceDir = UpdateLauncher::checkoutOf(QCoreApplication::applicationFilePath().toStdString(),
                                                KESTRUNE_BUILD_DIR, KESTRUNE_SOURCE_DIR),
    });
    app_->setHistory({historyReader_.get(), history_.get()});
    if (history_) {
        history_->follow(app_->store());
        history_->follow(app_->connection());
    }
    if (command.metricsFile) {
        metrics_ = std::make_unique<MetricsFile>(*command.metricsFile, dispatch_, systemInfo_->machineName());
        metrics_->follow(app_->store(), &app_->connection());
    }
    // Alerts follow the stored choices as the settings window changes them.
    alerts_ = std::make_unique<AlertMonitor>(dispatch_, clock_, notifier_, AlertOptions::read(defaults_));
    alerts_->follow(app_->store());
    alerts_->follow(app_->connection());
    for (const char* key : AlertOptions::keys()) {
        auto* setting = new StoredSetting(views_.settings, key, {}, app_.get());
        QObject::connect(setting, &StoredSetting::changed, setting,
                         [this] { alerts_->setOptions(AlertOptions::read(defaults_)); });
    }
    // And the user's limits on single sensors, as the sensor rows set them.
    alerts_->setLimits(StoredSensorLimits::read(defaults_));
    auto* limits = new StoredSetting(views_.settings, StoredSensorLimits::key, {}, app_.get());
    QObject::connect(limits, &StoredSetting::changed, limits,
                     [this] { alerts_->setLimits(StoredSensorLimits::read(defaults_)); });
}

void AppRuntime::quit(int status) {
    quitGuard_.status = status;
    std::thread([status] {
        nameThisThread("kestrune.quit");
        std::this_thread::sleep_for(quitBound);
        endNow(status);
    }).detach();
}

AppRuntime::QuitGuard::~QuitGuard() {
    if (status && DeadlineSource::stuckReaders() > 0) endNow(*status);
}

AppRuntime::~AppRuntime() {
    if (history_) {
        // Samples the store held back are history too. Each held sample and its notices go through the
        // main queue one after the other, so it is run until all of them have.
        if (app_ && app_->store().handOver(handOverBound)) {
            constexpr auto passes = 2 * (SensorStore::holdLimit / std::chrono::seconds(2)) + 8;
            for (int pass = 0; pass < passes; ++pass) QCoreApplication::sendPostedEvents();
        }
        history_->finish();
    }
    session_.abort();
}

}  // namespace kestrune
