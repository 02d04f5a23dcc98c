#include "app/back_end.h"

#include <QCoreApplication>

#include "core/sampling/sensor_keys_upgrade.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/sources/machine_sources.h"

namespace kestrune {

SettingsUserDefaults::Storage settingsStorageFor(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    // Without a home folder (and no absolute XDG_CONFIG_HOME) there is nowhere to keep settings.
    return XdgAutostart::autostartDirectory(environment) ? SettingsUserDefaults::Storage::file
                                                         : SettingsUserDefaults::Storage::memory;
}

BackEnd::BackEnd(const CommandLine& command, const Environment& environment, Ports ports)
    : ports_(ports), machine_(command, clock_) {
    std::optional<std::map<std::string, std::string>> renames;
    if (SourcesProvider* sources = machine_.machineSources()) {
        hwmonWatch_ = std::make_unique<HwmonWatch>([sources] { sources->machineChanged(); });
        sources->setWatched(hwmonWatch_->watching());
        // Settings and history an earlier version wrote on this machine name sensors by keys it made
        // up; they are moved to the sensors' identities once, before anything reads them.
        renames = sources->legacyKeys();
        SensorKeysUpgrade::run(ports_.defaults, *renames);
    }
    // A connection kept from another network may be dead without knowing it. The watcher is joined
    // when the connection monitor goes, before the session does.
    pathMonitor_.setNetworkChangeHandler([this] { session_.startFresh(); });
    // The history file: written on its own queue, read by the dashboard through a second connection.
    std::unique_ptr<SqliteHistoryDatabase> database;
    if (auto file = SqliteHistoryDatabase::defaultPath(environment)) {
        database = std::make_unique<SqliteHistoryDatabase>(*file, clock_);
        if (renames) database->renameSensors(std::move(*renames));
        historyReader_ =
            std::make_unique<SqliteHistoryDatabase>(*file, clock_, SqliteHistoryDatabase::Mode::read);
    }
    store_ = std::make_unique<SensorStore>(SensorStore::Ports{.sources = machine_.sensors(),
                                                              .dispatch = ports_.dispatch,
                                                              .clock = clock_,
                                                              .systemInfo = machine_.systemInfo(),
                                                              .defaults = ports_.defaults});
    connection_ = std::make_unique<ConnectionMonitor>(ConnectionMonitor::Ports{
        .dispatch = ports_.dispatch,
        .pathMonitor = pathMonitor_,
        .session = session_,
        .runLoop = ports_.runLoop,
        .backgroundTasks = backgroundTasks_,
        .clock = clock_,
        .pingURL = std::string(ConnectionMonitor::pingURL),
    });
    if (database) {
        history_ = std::make_unique<HistoryRecorder>(
            HistoryRecorder::Ports{ports_.dispatch, clock_, std::move(database)});
        history_->follow(*store_);
        history_->follow(*connection_);
    }
    if (command.metricsFile) {
        metrics_ = std::make_unique<MetricsFile>(*command.metricsFile, ports_.dispatch,
                                                 machine_.systemInfo().machineName());
        metrics_->follow(*store_, connection_.get());
    }
    if (ports_.notifier) {
        alerts_ = std::make_unique<AlertMonitor>(ports_.dispatch, clock_, *ports_.notifier,
                                                 AlertOptions::read(ports_.defaults));
        alerts_->follow(*store_);
        alerts_->follow(*connection_);
        // The user's limits on single sensors, as the sensor rows set them.
        alerts_->setLimits(StoredSensorLimits::read(ports_.defaults));
    }
}

BackEnd::~BackEnd() {
    if (history_) {
        // Samples the store held back are history too. Each held sample and its notices go through the
        // main queue one after the other, so it is run until all of them have.
        if (store_->handOver(handOverBound)) {
            constexpr auto passes = 2 * (SensorStore::holdLimit / std::chrono::seconds(2)) + 8;
            for (int pass = 0; pass < passes; ++pass) QCoreApplication::sendPostedEvents();
        }
        history_->finish();
    }
    session_.abort();
}

}  // namespace kestrune
