#pragma once
// One QApplication for a test executable, made on first use. Without a display setting it draws
// offscreen, so widget tests run anywhere. Never destroyed: Qt objects that outlive a test must not
// find their application gone during static destruction.
#include <QApplication>
#include <QtGlobal>

namespace kestrune::test {

inline QApplication& guiApp() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kestrune-tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace kestrune::test
