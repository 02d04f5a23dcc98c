#pragma once
// The tray: the desktop's adapters, the back end (app/back_end.h) and the application's views made
// from them, owned in one place. Members are declared so that each uses only those above it; C++
// destroys them in reverse, so the order in which the program shuts down is this declaration order,
// read upwards.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/back_end.h"
#include "app/command_line.h"
#include "app/quit_guard.h"
#include "platform/desktop/desktop_notifier.h"
#include "platform/desktop/launcher.h"
#include "platform/desktop/tray_host.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/ui/view_context.h"
#include "ui/menubar/kestrune_mac_app.h"

namespace kestrune {

class AppRuntime {
public:
    using Environment = std::function<std::optional<std::string>(const char*)>;

    // Main thread, with the Qt application made. Sampling, path following and the probe timer start;
    // the tray item waits for start().
    AppRuntime(const CommandLine& command, const Environment& environment);
    // Main thread, after the event loop has ended. The members go in reverse order: the application's
    // views (they follow the store and the monitor), then the back end (see ~BackEnd: the last minute of
    // history written, a probe in flight failed at once, the followers, the monitor and the store, the
    // probe threads, the adapters), then the desktop's adapters.
    ~AppRuntime();
    AppRuntime(const AppRuntime&) = delete;
    AppRuntime& operator=(const AppRuntime&) = delete;

    KestruneMacApp& app() { return *app_; }

    // Main thread, after the event loop has ended: from here the process ends with `status` within
    // QuitGuard::bound, and, once the members are gone, at once if a hardware reader is still stuck.
    void quit(int status) { quitGuard_.quit(status); }

private:
    QuitGuard quitGuard_;  // first, so it goes last
    QtDispatch dispatch_;
    QtRunLoop runLoop_;
    SettingsUserDefaults defaults_;
    ViewContext views_;  // the settings and the unit every view shares
    XdgAutostart loginItem_;
    DesktopNotifier notifier_;
    TerminalLauncher launcher_;
    DesktopTrayHosts trayHosts_;
    std::optional<BackEnd> backEnd_;  // made once the settings report their failures
    std::unique_ptr<KestruneMacApp> app_;
};

}  // namespace kestrune
