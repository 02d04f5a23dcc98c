#pragma once
// A main queue without an event loop: a locked task list that its owner drains on the thread it calls
// the main thread. For tests and the sanitizer builds, where Qt is not available.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/dispatch/main_queue.h"

namespace kestrune {

class MainTaskQueue : public MainQueue {
public:
    void post(std::function<void()> task) override;
    // Runs the tasks queued when it is called, in order, and returns how many ran. Tasks they post wait
    // for the next call.
    std::size_t drain();
    // Waits until a task is queued or `timeout` passes; true when one is queued.
    bool waitForTask(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace kestrune
