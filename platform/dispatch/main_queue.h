#pragma once
// Where work for the main thread goes: the Qt event loop in the application, a plain task list in tests
// and the sanitizer builds.
#include <functional>

namespace kestrune {

class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Safe from any thread. Tasks run on the main thread in the order they were posted.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace kestrune
