#pragma once
// The application's dispatch: serial queues on threads of their own, the main queue on the Qt event loop.
#include "platform/dispatch/thread_dispatch.h"
#include "platform/qt/qt_main_queue.h"

namespace kestrune {

class QtDispatch : public ThreadDispatch {
public:
    QtDispatch() : ThreadDispatch(mainQueue()) {}

private:
    // The queue holds no state, so one serves every dispatch.
    static MainQueue& mainQueue() {
        static QtMainQueue queue;
        return queue;
    }
};

}  // namespace kestrune
