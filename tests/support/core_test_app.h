#pragma once
// A QCoreApplication for the length of one test, for tests of adapters that need an event loop but no
// display. Only one may exist at a time.
#include <QCoreApplication>

namespace kestrune::test {

class CoreTestApp {
public:
    QCoreApplication& operator*() { return app_; }
    QCoreApplication* operator->() { return &app_; }

private:
    int argc_ = 1;
    char name_[16] = "kestrune-tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
};

}  // namespace kestrune::test
