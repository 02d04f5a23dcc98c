#pragma once
// Dispatch on Linux threads: each serial queue is a thread of its own; main-thread work goes to the
// main queue it is given (the Qt event loop in the application, a task list in tests).
#include "core/ports/dispatch.h"
#include "platform/dispatch/main_queue.h"

namespace kestrune {

class ThreadDispatch : public Dispatch {
public:
    // The main queue must outlive the dispatch.
    explicit ThreadDispatch(MainQueue& main) : main_(main) {}

    std::unique_ptr<SerialQueue> makeSerialQueue(std::string label, QualityOfService qos) override;
    void asyncMain(std::function<void()> task) override { main_.post(std::move(task)); }

private:
    MainQueue& main_;
};

}  // namespace kestrune
