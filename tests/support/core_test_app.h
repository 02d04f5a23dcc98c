#pragma once
// One QCoreApplication for a test executable of non-widget Qt adapters, made on first use and never
// destroyed, so no Qt object outlives it during static destruction.
#include <QCoreApplication>

namespace kestrune::test {

inline QCoreApplication& coreApp() {
    static QCoreApplication* app = [] {
        static int argc = 1;
        static char name[] = "kestrune-tests";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

}  // namespace kestrune::test
