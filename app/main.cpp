// Starts Kestrune: reads the command line, makes sure there is a display to show it on and that it is
// the only copy in this desktop session, wires every adapter to the application, and on quit stops the
// work in flight before anything it uses goes away.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/process_launch.h"
#include "core/connection/connection_monitor.h"
#include "platform/clock/system_clock.h"
#include "platform/hwmon/deadline_source.h"
#include "platform/hwmon/hwmon_provider.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/system/linux_system_info.h"
#include "ui/menubar/kestrune_mac_app.h"
#include "ui/menubar/login_item.h"
#include "ui/menubar/single_instance.h"
#include "ui/menubar/update_launcher.h"

namespace {

using namespace kestrune;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// Qt ends the process with an abort when its platform cannot start (a display that does not answer).
// While the application object is made, its messages are held back and a failure becomes one line and
// an ordinary failure status.
QStringList heldMessages;

void displayFailure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages << message;
        return;
    }
    // The platform plugin's own word on an unreachable server comes before Qt's general advice about
    // plugins, which would only mislead: name the display that did not answer.
    for (const QString& held : heldMessages) {
        if (held.contains("could not connect to display", Qt::CaseInsensitive)) {
            std::fprintf(stderr, "kestrune: cannot open the display: cannot connect to display %s\n",
                         environment("DISPLAY").value_or("").c_str());
            std::_Exit(CommandLine::noDisplayStatus);
        }
        if (held.contains("wl_display", Qt::CaseInsensitive)) {
            std::fprintf(stderr, "kestrune: cannot open the display: cannot connect to Wayland display %s\n",
                         environment("WAYLAND_DISPLAY").value_or("wayland-0").c_str());
            std::_Exit(CommandLine::noDisplayStatus);
        }
    }
    const QString reason = heldMessages.isEmpty() ? message.section('\n', 0, 0) : heldMessages.last();
    std::fprintf(stderr, "kestrune: cannot open the display: %s\n", qPrintable(reason));
    std::_Exit(CommandLine::noDisplayStatus);
}

// Long enough for a sample in flight to meet its read deadline and for the queues to join.
constexpr auto quitBound = std::chrono::seconds(3);

[[noreturn]] void endNow(int status) {
    // Only our own streams: flushing every stream would wait on the lock of the one a stuck read holds.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// Ends the process `bound` from now, whatever is still running by then.
void endProcessAfter(std::chrono::milliseconds bound, int status) {
    std::thread([bound, status] {
        std::this_thread::sleep_for(bound);
        endNow(status);
    }).detach();
}

// How long start-up waits for the sensors to be listed before it goes on without them.
constexpr auto startBound = std::chrono::seconds(5);

// The machine's sensors, listed on a thread of their own: a driver that never answers while libsensors
// lists the chips leaves the program running without sensors (the store says the service is not
// there) rather than hanging at start with the single-instance name taken.
std::unique_ptr<HwmonProvider> hwmonProviderWithin(std::chrono::seconds bound) {
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::unique_ptr<HwmonProvider> provider;
    };
    auto pending = std::make_shared<Pending>();
    std::thread([pending] {
        auto provider = makeHwmonProvider();
        std::lock_guard lock(pending->mutex);
        pending->provider = std::move(provider);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, bound, [&] { return pending->finished; })) {
        std::fputs("kestrune: the sensors did not answer while being listed; going on without them\n",
                   stderr);
        return nullptr;
    }
    return std::move(pending->provider);
}

}  // namespace

int main(int argc, char** argv) {
    if (auto early = CommandLine::parse(argc, argv, false); early.action == CommandLine::Action::exit) {
        std::fputs(early.output.c_str(), early.status == 0 ? stdout : stderr);
        return early.status;
    }
    if (auto missing = CommandLine::missingDisplay(environment)) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return CommandLine::noDisplayStatus;
    }

    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored, here and by Qt.
    if (auto config = environment("XDG_CONFIG_HOME");
        config && !std::filesystem::path(*config).is_absolute()) {
        ::unsetenv("XDG_CONFIG_HOME");
    }

    QApplication::setOrganizationName("Kestrune");
    QApplication::setApplicationName("Kestrune");
    QApplication::setApplicationVersion(KESTRUNE_VERSION);
    QGuiApplication::setDesktopFileName("kestrune");
    const QtMessageHandler previous = qInstallMessageHandler(displayFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& message : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
    // The toolkit has taken its own options out of argv; what is left must be ours.
    const CommandLine command = CommandLine::parse(argc, argv, true);
    if (command.action == CommandLine::Action::exit) {
        std::fputs(command.output.c_str(), command.status == 0 ? stdout : stderr);
        return command.status;
    }

    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::alreadyRunning) return 0;

    SystemClock clock;
    QtDispatch dispatch;
    // Without a home folder (and no absolute XDG_CONFIG_HOME) there is nowhere to keep settings.
    const bool configFolder = LoginItem::autostartDirectory(environment).has_value();
    SettingsUserDefaults defaults(configFolder ? SettingsUserDefaults::Storage::file
                                               : SettingsUserDefaults::Storage::memory);
    if (defaults.inMemory()) {
        std::fputs(configFolder
                       ? "kestrune: the settings file is not a regular file; settings are kept in memory "
                         "until Kestrune quits\n"
                       : "kestrune: no home folder (HOME is unset); settings are kept in memory until "
                         "Kestrune quits\n",
                   stderr);
    }
    StandInIOKit iokit;
    std::shared_ptr<SimulatedMachine> machine;
    std::unique_ptr<SystemInfo> systemInfo;
    std::shared_ptr<HwmonProvider> hardware;  // names what stopped answering
    if (command.simulate) {
        machine = std::make_shared<SimulatedMachine>(clock);
        iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
        systemInfo = std::make_unique<SimulatedSystemInfo>(*machine);
    } else {
        // Without sensors there is no service, and the store shows its own error text.
        if (std::shared_ptr<HwmonProvider> sensors = hwmonProviderWithin(startBound)) {
            hardware = sensors;
            iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(std::move(sensors)));
        }
        systemInfo = std::make_unique<LinuxSystemInfo>();
    }
    NetlinkPathMonitor pathMonitor;
    CurlHttpSession session;
    QtRunLoop runLoop;
    ThreadBackgroundTasks backgroundTasks;
    LoginItem loginItem(LoginItem::autostartDirectory(environment).value_or(std::filesystem::path()),
                        QCoreApplication::applicationFilePath().toStdString());

    const std::string path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    auto shell = std::make_unique<KestruneMacApp>(KestruneMacApp::Environment{
        {iokit, dispatch, clock, *systemInfo, defaults, hardware.get()},
        {dispatch, pathMonitor, session, runLoop, backgroundTasks, clock,
         std::string(ConnectionMonitor::pingURL)},
        *systemInfo,
        defaults,
        loginItem,
        std::string(KESTRUNE_SOURCE_DIR),
        launchDetached,
        [path](const std::string& program) { return UpdateLauncher::onPath(program, path); },
        environment("TERMINAL"),
    });
    QObject::connect(&instance, &SingleInstance::showDashboardRequested, shell.get(),
                     [&shell] { shell->openWindow(KestruneMacApp::dashboardIdentifier); });
    QObject::connect(shell.get(), &KestruneMacApp::quitRequested, &app, &QApplication::quit);
    shell->start();

    const int status = app.exec();

    // Quit never waits for hardware. What a user sees goes first: the name is given up (a new launch
    // right after is the first), then the tray item and the windows go with the shell. Joining what
    // can be joined has a bound: a thread stuck in the kernel ends with the process.
    instance.release();
    endProcessAfter(quitBound, status);
    // A probe in flight fails at once instead of running out its time-out; then its thread is joined,
    // and the monitor and the store (whose queue stops and joins) go before the adapters they use.
    session.abort();
    backgroundTasks.joinAll();
    shell.reset();
    // A reader still stuck in a read uses state that exit handlers would free under it.
    if (DeadlineSource::stuckReaders() > 0) endNow(status);
    return status;
}
