// Starts Kestrune: reads the command line, makes sure there is a display to show it on and that it is
// the only copy in this desktop session, wires every adapter to the application, and on quit stops the
// work in flight before anything it uses goes away.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "core/connection/connection_monitor.h"
#include "platform/clock/system_clock.h"
#include "platform/desktop/process_launch.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/update_launcher.h"
#include "platform/desktop/xdg_autostart.h"
#include "platform/hwmon/hwmon_provider.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/netlink_path_monitor.h"
#include "platform/net/thread_background_tasks.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/settings_user_defaults.h"
#include "platform/qt/termination_signals.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "platform/system/linux_system_info.h"
#include "ui/menubar/kestrune_mac_app.h"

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
    const QString reason = heldMessages.isEmpty() ? message.section('\n', 0, 0) : heldMessages.last();
    std::fprintf(stderr, "kestrune: cannot open the display: %s\n", qPrintable(reason));
    std::_Exit(CommandLine::noDisplayStatus);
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

    QApplication::setOrganizationName("Kestrune");
    QApplication::setApplicationName("Kestrune");
    QApplication::setApplicationVersion(KESTRUNE_VERSION);
    QGuiApplication::setDesktopFileName("org.kestrune.Kestrune");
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
    SettingsUserDefaults defaults;
    StandInIOKit iokit;
    std::shared_ptr<SimulatedMachine> machine;
    std::unique_ptr<SystemInfo> systemInfo;
    if (command.simulate) {
        machine = std::make_shared<SimulatedMachine>(clock);
        iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
        systemInfo = std::make_unique<SimulatedSystemInfo>(*machine);
    } else {
        // Without sensors there is no service, and the store shows its own error text.
        if (std::shared_ptr<SmcKeyProvider> sensors = makeHwmonProvider()) {
            iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(std::move(sensors)));
        }
        systemInfo = std::make_unique<LinuxSystemInfo>();
    }
    NetlinkPathMonitor pathMonitor;
    CurlHttpSession session;
    // A connection kept from another network may be dead without knowing it. The watcher is joined
    // when the connection monitor goes, before the session does.
    pathMonitor.setNetworkChangeHandler([&session] { session.startFresh(); });
    QtRunLoop runLoop;
    ThreadBackgroundTasks backgroundTasks;
    XdgAutostart loginItem(XdgAutostart::autostartDirectory(environment).value_or(std::filesystem::path()),
                           QCoreApplication::applicationFilePath().toStdString());

    const std::string path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    auto shell = std::make_unique<KestruneMacApp>(KestruneMacApp::Environment{
        {iokit, dispatch, clock, *systemInfo, defaults},
        {dispatch, pathMonitor, session, runLoop, backgroundTasks, clock,
         std::string(ConnectionMonitor::pingURL)},
        *systemInfo,
        defaults,
        loginItem,
        UpdateLauncher::checkoutOf(QCoreApplication::applicationFilePath().toStdString(), KESTRUNE_BUILD_DIR,
                                   KESTRUNE_SOURCE_DIR),
        launchDetached,
        [path](const std::string& program) { return UpdateLauncher::onPath(program, path); },
        environment("TERMINAL"),
    });
    QObject::connect(&instance, &SingleInstance::showDashboardRequested, shell.get(),
                     [&shell] { shell->openDashboard(); });
    QObject::connect(shell.get(), &KestruneMacApp::quitRequested, &app, &QApplication::quit);
    // A logout, `systemctl --user stop` or Ctrl-C ends the program the way its own Quit does.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, shell.get(),
                     &KestruneMacApp::quitRequested);
    shell->start();

    const int status = app.exec();

    // A probe in flight fails at once instead of running out its time-out; then its thread is joined,
    // and the monitor and the store (whose queue stops and joins) go before the adapters they use.
    session.abort();
    backgroundTasks.joinAll();
    shell.reset();
    return status;
}
