// Starts Kestrune: reads the command line, makes sure there is a display to show it on and that it is
// the only copy in this desktop session, then runs the application on its adapters (AppRuntime, which
// also owns the order in which they stop). The data-out answers and the headless service need no
// display and start no toolkit GUI; the service runs as a program of its own (app/headless_main.cpp).
#include <unistd.h>
#include <QApplication>
#include <QString>
#include <QStringList>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_runtime.h"
#include "app/command_line.h"
#include "app/data_out.h"
#include "platform/desktop/app_identity.h"
#include "platform/desktop/panel/tray_hosts_table.h"
#include "platform/desktop/single_instance.h"
#include "platform/qt/termination_signals.h"
#include "platform/ui/legible_style.h"
#include "platform/ui/translations.h"

namespace {

using namespace kestrune;

std::optional<std::string> environment(const char* name) {
    return CommandLine::environment(name);
}

// `--headless` is a program of its own beside this one, linked without the toolkit's GUI libraries, so
// that a service costs what it uses: the same process goes on as that program, with the same arguments.
[[noreturn]] void becomeHeadless(char** argv) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // Beside the program in its build folder; under libexec once installed.
    if (!error) {
        for (const auto& candidate :
             {self.parent_path() / "kestrune-headless",
              self.parent_path().parent_path() / "libexec/kestrune/kestrune-headless"})
            ::execv(candidate.c_str(), argv);
    }
    std::fprintf(
        stderr, "kestrune: cannot start the headless service: kestrune-headless is not installed beside %s\n",
        self.c_str());
    std::exit(1);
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

}  // namespace

int main(int argc, char** argv) {
    const CommandLine early = CommandLine::parse(argc, argv, false);
    if (early.action == CommandLine::Action::exit) {
        std::fputs(early.output.c_str(), early.status == 0 ? stdout : stderr);
        return early.status;
    }
    // A relative XDG_CONFIG_HOME is invalid by the XDG rules and is ignored, here and by Qt.
    if (auto config = environment("XDG_CONFIG_HOME");
        config && !std::filesystem::path(*config).is_absolute()) {
        ::unsetenv("XDG_CONFIG_HOME");
    }

    if (early.action == CommandLine::Action::json || early.action == CommandLine::Action::exportCsv ||
        early.action == CommandLine::Action::headless) {
        // No toolkit here, so nothing may be left for it: every argument must be ours.
        const CommandLine strict = CommandLine::parse(argc, argv, true);
        if (strict.action == CommandLine::Action::exit) {
            std::fputs(strict.output.c_str(), stderr);
            return strict.status;
        }
        if (strict.action == CommandLine::Action::headless) becomeHeadless(argv);
        return runDataOut(strict, environment);
    }
    if (auto missing = CommandLine::missingDisplay(environment)) {
        std::fprintf(stderr, "%s\n", missing->c_str());
        return CommandLine::noDisplayStatus;
    }

    if (prefersX11(environment)) ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    QApplication::setOrganizationName("Kestrune");
    QApplication::setApplicationName("Kestrune");
    QApplication::setApplicationVersion(KESTRUNE_VERSION);
    QGuiApplication::setDesktopFileName(desktopFileName(applicationDirs()));
    const QtMessageHandler previous = qInstallMessageHandler(displayFailure);
    QApplication app(argc, argv);
    qInstallMessageHandler(previous);
    // Qt takes the user's locale for the C library too, which would write "46,1" into the metrics file
    // and the CSV export under a German one. Data out stays locale-free; the window asks QLocale.
    std::setlocale(LC_NUMERIC, "C");
    for (const QString& message : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
    installLegibleStyle();
    // The toolkit has taken its own options out of argv; what is left must be ours.
    const CommandLine command = CommandLine::parse(argc, argv, true);
    if (command.action == CommandLine::Action::exit) {
        std::fputs(command.output.c_str(), command.status == 0 ? stdout : stderr);
        return command.status;
    }

    // The window in the user's language; the data written out and the desktop's notices stay English.
    installTranslation(app, QLocale(),
                       translationFolders(QCoreApplication::applicationDirPath(), KESTRUNE_BUILD_DIR));

    SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::alreadyRunning) return 0;

    int status = 0;
    {
        AppRuntime runtime(command, environment);
        KestruneMacApp& shell = runtime.app();
        QObject::connect(&instance, &SingleInstance::showDashboardRequested, &shell,
                         [&shell] { shell.openDashboard(); });
        QObject::connect(&shell, &KestruneMacApp::quitRequested, &app, &QApplication::quit);
        // A logout, `systemctl --user stop` or Ctrl-C ends the program the way its own Quit does.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::received, &shell, &KestruneMacApp::quitRequested);
        shell.start();
        status = app.exec();
        // Quit never waits for hardware. What a user sees goes first: the name is given up (a new launch
        // right after is the first), then the runtime stops within a bound (see AppRuntime::quit).
        instance.release();
        runtime.quit(status);
    }
    return status;
}
