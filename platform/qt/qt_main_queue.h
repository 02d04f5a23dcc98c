#pragma once
// The Qt event loop as the main queue: each task is a queued call on the application object, so it runs
// on the GUI thread in posting order, once the loop is running. Tasks posted when there is no
// application, or left when it goes, never run.
#include "platform/dispatch/main_queue.h"

namespace kestrune {

class QtMainQueue : public MainQueue {
public:
    void post(std::function<void()> task) override;
};

}  // namespace kestrune
