#pragma once
// Everything behind the views, assembled once for every way the program runs (the tray and the
// headless service): the machine read, the sensor store, the connection monitor, the history file, the
// metrics file and the alerts. Members are declared so that each uses only those above it; C++
// destroys them in reverse, so the order in which they stop is this declaration order, read upwards.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/machine_adapters.h"
#include "core/alerts/alert_monitor.h"
#include "core/connection/connection_monitor.h"
#include "core/history/history_recorder.h"
#include "core/ports/notifier.h"
#include "core/ports/user_defaults.h"
#include "core/sampling/sensor_store.h"
#include "platform/clock/system_clock.h"
#include "platform/export/metrics_file.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/hwmon/hwmon_watch.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/settings_user_defaults.h"

namespace kestrune {

// Where the settings live: in their file, or in memory where there is no home folder to keep it in.
SettingsUserDefaults::Storage settingsStorageFor(
    const std::function<std::optional<std::string>(const char*)>& environment);

class BackEnd {
public:
    using Environment = std::function<std::optional<std::string>(const char*)>;

    // What the runner provides: its main queue and timers, the settings, and where alerts go (none:
    // no alerts, as on a machine nobody sits at). Each must outlive the back end.
    struct Ports {
        Dispatch& dispatch;
        RunLoop& runLoop;
        UserDefaults& defaults;
        Notifier* notifier;
    };

    // Main thread, on a running application object. Sampling, path following and the probe timer
    // start.
    BackEnd(const CommandLine& command, const Environment& environment, Ports ports);
    // Main thread, after the event loop has ended. The samples the store holds back are handed over and
    // the last minute of history goes to the file, and a probe in flight fails at once instead of
    // running out its time-out; then the members go in reverse order: the alerts, the metrics file and
    // the history recorder (which follow the store and the monitor), the monitor (it joins the netlink
    // watcher) and the store (it joins the sampling queue), then the probe threads are joined, then the
    // adapters.
    ~BackEnd();
    BackEnd(const BackEnd&) = delete;
    BackEnd& operator=(const BackEnd&) = delete;

    Clock& clock() { return clock_; }
    SystemInfo& systemInfo() { return machine_.systemInfo(); }
    SensorStore& store() { return *store_; }
    ConnectionMonitor& connection() { return *connection_; }
    // Both none without a history file (no state folder).
    HistoryRecorder* history() { return history_.get(); }
    SqliteHistoryDatabase* historyReader() { return historyReader_.get(); }
    // None without a notifier.
    AlertMonitor* alerts() { return alerts_.get(); }

    // How long quitting waits for the sampling queue to hand over the samples it holds back: longer
    // than a stuck read's deadline, well within the runner's quit bound.
    static constexpr auto handOverBound = std::chrono::milliseconds(1500);

private:
    SystemClock clock_;
    Ports ports_;
    MachineAdapters machine_;
    std::unique_ptr<HwmonWatch> hwmonWatch_;  // with the machine's sources: tells them when chips come or go
    NetlinkPathMonitor pathMonitor_;
    CurlHttpSession session_;
    ThreadBackgroundTasks backgroundTasks_;  // after what its probes use, so it joins them first
    std::unique_ptr<SqliteHistoryDatabase> historyReader_;  // the dashboard's own connection to the file
    std::unique_ptr<SensorStore> store_;
    std::unique_ptr<ConnectionMonitor> connection_;
    // They follow what the store and the monitor publish, so they go before them.
    std::unique_ptr<HistoryRecorder> history_;
    std::unique_ptr<MetricsFile> metrics_;
    std::unique_ptr<AlertMonitor> alerts_;
};

}  // namespace kestrune
