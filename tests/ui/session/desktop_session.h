#pragma once
// A private desktop session for one test: its own X server (Xvfb, display number chosen by the server)
// and its own D-Bus session bus (dbus-run-session), so tests never meet each other or the developer's
// desktop. Helpers start programs on that display and bus and look at its windows with xdotool.
#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune::test {

class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();  // stops every program it started, then the bus and the display
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool ready() const { return !display_.isEmpty() && !busAddress_.isEmpty(); }
    // Which part of the session did not start in its time, for the test's failure message.
    const QString& failure() const { return failure_; }
    const QString& display() const { return display_; }
    const QString& busAddress() const { return busAddress_; }
    // A scratch home: settings and the autostart folder of the programs started here go below it.
    QString home() const { return home_.path(); }

    // A connection of the test's own to the session's bus.
    QDBusConnection bus();

    // The environment programs get: display, bus, home, config home; no offscreen platform.
    QProcessEnvironment environment() const;
    // Starts a program that the session stops at the end (unless it ended before); `extra` is added to
    // its environment and the variables named in `unset` are taken out.
    QProcess* start(const QString& program, const QStringList& arguments = {},
                    const QProcessEnvironment& extra = {}, const QStringList& unset = {});
    // Runs a short command on the display and returns its standard output; one that outlives
    // `timeoutMs` is killed and named on standard error.
    QString run(const QString& program, const QStringList& arguments, int timeoutMs = 5000);

    // Starts the accessibility bus (Debian's at-spi2-core) on the session bus and waits until it answers;
    // programs then need QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as no screen reader asks for it here. False,
    // with failure() saying why, when it does not come up.
    bool startAccessibility(int timeoutMs = 15000);

    // The first visible window whose name matches `pattern` exactly (a regular expression, as
    // xdotool takes it), waiting up to `timeoutMs`.
    std::optional<QString> findWindow(const QString& pattern, int timeoutMs = 10000);
    QRect geometry(const QString& window);
    // Saves a picture of a part of the screen.
    bool screenshot(const QRect& area, const QString& file);

private:
    QTemporaryDir home_;
    QProcess xvfb_;
    QProcess dbus_;
    QString display_;
    QString busAddress_;
    QString busName_;
    QString failure_;
    std::vector<std::unique_ptr<QProcess>> programs_;
};

}  // namespace kestrune::test
