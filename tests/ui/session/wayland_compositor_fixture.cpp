/*
 * Runs one Weston process per object and photographs it through a separate client process. The
 * constructor picks the folder and socket name, starts Weston and waits for its socket; a failure
 * there raises nothing and leaves ready_ false, so callers check ready() first.
 * clientEnvironment() hands out that same folder and name, and screenshot() connects with them
 * too. The destructor body stops Weston before the temporary folders, being members, are removed.
 */
#include "ui/session/wayland_compositor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

namespace kestrune::test {

WaylandCompositor::WaylandCompositor() {
    if (!runtime_.isValid() || !pictures_.isValid()) return;
    // The XDG base directory specification wants this folder open to its owner alone, mode 0700.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    socket_ = "kestrune-test-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    weston_.setProcessEnvironment(env);
    weston_.setProcessChannelMode(QProcess::MergedChannels);
    weston_.setStandardOutputFile(runtime_.path() + "/weston.log");
    // --debug offers the screenshot protocol; the software renderer needs no GPU.
    weston_.start("weston", {"--backend=headless-backend.so", "--socket=" + socket_, "--use-pixman",
                             "--debug", QStringLiteral("--width=%1").arg(width),
                             QStringLiteral("--height=%1").arg(height), "--idle-time=0"});
    if (!weston_.waitForStarted(5000)) return;
    const QString socketFile = runtime_.path() + "/" + socket_;
    QDeadlineTimer deadline(15000);
    // Three things end the wait: the socket appears, 15 seconds pass, or Weston exits, so an early
    // crash costs no full timeout.
    while (!QFileInfo::exists(socketFile) && !deadline.hasExpired() && weston_.state() == QProcess::Running) {
        QThread::msleep(50);
    }
    ready_ = QFileInfo::exists(socketFile);
    // The desktop shell's own client draws the background and its panel a moment after the socket opens.
    if (ready_) QThread::msleep(1000);
}

WaylandCompositor::~WaylandCompositor() {
    if (weston_.state() == QProcess::NotRunning) return;
    weston_.terminate();
    if (!weston_.waitForFinished(3000)) {
        weston_.kill();
        weston_.waitForFinished(3000);
    }
}

QProcessEnvironment WaylandCompositor::clientEnvironment() const {
    QProcessEnvironment env;
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("WAYLAND_DISPLAY", socket_);
    env.insert("QT_QPA_PLATFORM", "wayland");
    return env;
}

QImage WaylandCompositor::screenshot() {
    QDir folder(pictures_.path());
    // Emptying the folder first means that any PNG found afterwards belongs to this call.
    for (const QString& old : folder.entryList(QDir::Files)) folder.remove(old);
    QProcess shooter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Merged second, so the private runtime folder and socket replace the desktop session's own
    // values.
    env.insert(clientEnvironment());
    env.remove("DISPLAY");
    shooter.setProcessEnvironment(env);
    shooter.setWorkingDirectory(pictures_.path());  // it names its file itself, in the current folder
    shooter.start("weston-screenshooter", {});
    if (!shooter.waitForFinished(10000)) {
        shooter.kill();
        shooter.waitForFinished(1000);
        return {};
    }
    const QStringList taken = folder.entryList({"*.png"}, QDir::Files);
    if (taken.isEmpty()) return {};
    return QImage(folder.filePath(taken.first())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace kestrune::test
