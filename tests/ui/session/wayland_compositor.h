#pragma once
// A private Wayland compositor for one test: Weston on its headless backend, with a runtime folder and
// socket of its own, so tests never meet each other or the developer's desktop. Its screenshot
// protocol is switched on, and pictures are taken through Weston's own screenshot client.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace kestrune::test {

class WaylandCompositor {
public:
    static constexpr int width = 1280, height = 800;

    WaylandCompositor();
    ~WaylandCompositor();
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;

    bool ready() const { return ready_; }
    // What a client needs to reach it: the runtime folder and the socket name, and the Qt platform.
    QProcessEnvironment clientEnvironment() const;
    // The whole output as the compositor draws it; a null image when the picture could not be taken.
    QImage screenshot();

private:
    QTemporaryDir runtime_;
    QTemporaryDir pictures_;
    QProcess weston_;
    QString socket_;
    bool ready_ = false;
};

}  // namespace kestrune::test
