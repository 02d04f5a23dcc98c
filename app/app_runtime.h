#pragma once
// Every adapter the program runs on, and the application made from them, owned in one place. Members
// are declared so that each uses only those above it; C++ destroys them in reverse, so the order in
// which the program shuts down is this declaration order, read upwards.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "core/alerts/alert_monitor.h"
#include "core/history/history_recorder.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/desktop_notifier.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/tray_host.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/export/metrics_file.h"
#include "platform/history/sqlite_history_database.h"
#include "platform/hwmon/hwmon_watch.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/ui/view_context.h"
#include "ui/menubar/kestrune_mac_app.h"

namespace kestrune {

class SourcesProvider;
class SensorSources;
class SmcSensors;
class SimulatedMachine;
class SystemInfo;

class AppRuntime {
public:
    using Environment = std::function<std::optional<std::string>(const char*)>;

    // Main thread, with the Qt application made. Sampling, path following and the probe timer start;
    // the tray item waits for start().
    AppRuntime(const CommandLine& command, const Environment& environment);
    // Main thread, after the event loop has ended. The last minute of history goes to the file, and a
    // probe in flight fails at once instead of running out its time-out; then the members go in reverse
    // order: the metrics file and the history recorder (which follow the store and the monitor), the
    // application (its store joins the sampling queue, its monitor the netlink watcher), then the probe
    // threads are joined, then the adapters.
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    KestruneMacApp& app() { return *app_; }

    // Main thread, after the event loop has ended: from here the process ends with `status` within
    // quitBound, whatever is still running by then (a thread stuck in the kernel ends with it), and,
    // once the members are gone, at once if a hardware reader is still stuck.
    void quit(int status);

    // Long enough for a sample in flight to meet its read deadline and for the queues to join.
    static constexpr auto quitBound = std::chrono::seconds(3);
    // How long quitting waits for the sampling queue to hand over the samples it holds back: longer
    // than a stuck read's deadline, well within quitBound.
    static constexpr auto handOverBound = std::chrono::milliseconds(1500);
    // How long start-up waits for the sensors to be listed before it goes on without them.
    static constexpr auto startBound = std::chrono::seconds(5);

private:
    // Declared first, so it goes last: a reader still stuck in a read uses state that exit handlers
    // would free under it, so the process then ends without running them.
    struct QuitGuard {
        std::optional<int> status;  // set by quit()
        ~QuitGuard();
    };

    QuitGuard quitGuard_;
    SystemClock clock_;
    QtDispatch dispatch_;
    SettingsUserDefaults defaults_;
    ViewContext views_;  // the settings and the unit every view shares
    StandInIOKit iokit_;
    std::shared_ptr<SimulatedMachine> machine_;  // --simulate only
    std::shared_ptr<SourcesProvider> sources_;   // on a real machine with sensors
    std::unique_ptr<SmcSensors> controller_;     // --simulate: the SMC client
    std::unique_ptr<SensorSources> noSensors_;   // neither: says what is missing
    std::unique_ptr<SystemInfo> systemInfo_;
    std::unique_ptr<HwmonWatch> hwmonWatch_;  // with sources_: tells them when chips come or go
    NetlinkPathMonitor pathMonitor_;
    CurlHttpSession session_;
    QtRunLoop runLoop_;
    ThreadBackgroundTasks backgroundTasks_;  // after what its probes use, so it joins them first
    XdgAutostart loginItem_;
    DesktopNotifier notifier_;
    TerminalLauncher launcher_;
    DesktopTrayHosts trayHosts_;
    std::unique_ptr<SqliteHistoryDatabase> historyReader_;  // the dashboard's own connection to the file
    std::unique_ptr<KestruneMacApp> app_;
    // They follow what the application's store and monitor publish, so they go before it.
    std::unique_ptr<HistoryRecorder> history_;
    std::unique_ptr<MetricsFile> metrics_;
    std::unique_ptr<AlertMonitor> alerts_;
};

}  // namespace kestrune
