/*
 * Brings up a private X display and D-Bus session bus, then runs programs against them. The
 * constructor starts Xvfb first and the bus second, since the bus environment carries the display
 * number; each tells its address in one line of output. Programs get both through one environment
 * and are kept in a list until the destructor stops them. Window lookups, geometry and pictures go
 * through short blocking commands whose text output is parsed.
 */
#include "ui/session/desktop_session.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QThread>
#include <QUuid>

namespace kestrune::test {

namespace {

constexpr int xvfbLimitMs = 30000;
constexpr int busLimitMs = 15000;

// Waits for one full line, for the process to end or for the deadline, whichever comes first. An
// empty result means nothing was written, which the constructor takes as a failed start.
QString readLine(QProcess& process, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        // At least 1 ms, as the deadline may pass between the loop's check and this call.
        process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// Asks politely, then kills: a process that ignores SIGTERM holds the caller for 3 s before
// SIGKILL.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

}  // namespace

DesktopSession::DesktopSession() {
    // The server picks a free display number and writes it to its standard output once it takes
    // clients. Its first start on a fresh machine (cold caches, a keymap compiled for the first time)
    // can take a while, hence the long limit.
    xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
    const QString number = readLine(xvfb_, xvfbLimitMs);
    if (number.isEmpty()) {
        failure_ = QStringLiteral("Xvfb wrote no display number within %1 s").arg(xvfbLimitMs / 1000);
        // The bus address stays empty here, so ready() is false and the bus is never started.
        return;
    }
    // A printed "7" becomes ":7", the form DISPLAY takes.
    display_ = ":" + number;

    // The bus lives as long as its child, which prints the bus address and then waits on its input.
    // Services the bus starts on demand (a panel's settings daemon) get the session's home and config.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("DISPLAY", display_);
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
    dbus_.setProcessEnvironment(env);
    dbus_.start("dbus-run-session", {"--", "sh", "-c", "printenv DBUS_SESSION_BUS_ADDRESS; exec cat"});
    QDir(home_.path()).mkpath(".config");
    busAddress_ = readLine(dbus_, busLimitMs);
    if (busAddress_.isEmpty())
        failure_ =
            QStringLiteral("dbus-run-session printed no bus address within %1 s").arg(busLimitMs / 1000);
}

DesktopSession::~DesktopSession() {
    // Newest first, while the bus and display they use are still up.
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it) stop(**it);
    if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    // End of input makes cat exit, and dbus-run-session then takes its bus down; stop() is only
    // for when that takes over 3 s.
    dbus_.closeWriteChannel();
    if (!dbus_.waitForFinished(3000)) stop(dbus_);
    stop(xvfb_);
}

QDBusConnection DesktopSession::bus() {
    // Qt keeps connections by name for the whole process, so a random name keeps two sessions
    // apart, and later calls get the same connection back.
    if (busName_.isEmpty()) busName_ = "test-session-" + QUuid::createUuid().toString(QUuid::Id128);
    return QDBusConnection::connectToBus(busAddress_, busName_);
}

QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
    // Without this, a platform chosen for the test itself would keep the programs' windows off the
    // X display.
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

QProcess* DesktopSession::start(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& extra, const QStringList& unset) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    env.insert(extra);
    // Removal comes last, so a name in both `extra` and `unset` ends up absent.
    for (const QString& name : unset) env.remove(name);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    process->waitForStarted(5000);
    programs_.push_back(std::move(process));
    // The list owns the process; the pointer stays valid until the session is destroyed, even as
    // the list grows.
    return programs_.back().get();
}

QString DesktopSession::run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        qWarning().noquote() << "killed" << program << arguments.join(' ') << "still running after"
                             << timeoutMs << "ms";
        process.kill();
        process.waitForFinished(1000);
    }
    // After a kill this is whatever was written up to then.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool DesktopSession::startAccessibility(int timeoutMs) {
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!QFileInfo(launcher).isExecutable()) {
        failure_ = launcher + " is missing (at-spi2-core)";
        return false;
    }
    start(launcher, {"--launch-immediately"});
    QDBusConnection connection = bus();
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QDBusMessage reply = connection.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
            QDBus::Block, 1000);
        // Until the launcher owns its name the call yields an error reply, so the loop asks again
        // after 100 ms.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty())
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    failure_ = QStringLiteral("the accessibility bus gave no address within %1 s").arg(timeoutMs / 1000);
    return false;
}

std::optional<QString> DesktopSession::findWindow(const QString& pattern, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Searches at least once, even with a limit of 0.
    do {
        const QString found = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
        if (!found.isEmpty()) return found.split('\n').first().trimmed();
        // run() blocks without an event loop, so the test's own Qt objects get their turn here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QRect DesktopSession::geometry(const QString& window) {
    QRect rect;
    for (const QString& line : run("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
        const auto parts = line.split('=');
        // Empty output splits into one part and is skipped, so an unknown window gives a null
        // rectangle.
        if (parts.size() != 2) continue;
        const int value = parts[1].toInt();
        // Moving keeps the size: X=880, Y=10, WIDTH=390, HEIGHT=120 gives a 390 by 120 rectangle
        // at (880, 10), in whatever order the lines come.
        if (parts[0] == "X") rect.moveLeft(value);
        if (parts[0] == "Y") rect.moveTop(value);
        if (parts[0] == "WIDTH") rect.setWidth(value);
        if (parts[0] == "HEIGHT") rect.setHeight(value);
    }
    return rect;
}

bool DesktopSession::screenshot(const QRect& area, const QString& file) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Width, height, then offset: 390x120+880+10 for that rectangle.
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    run("import", {"-display", display_, "-window", "root", "-crop", crop, "+repage", file}, 15000);
    return QFileInfo(file).size() > 0;
}

}  // namespace kestrune::test
