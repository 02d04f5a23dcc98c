#pragma once
// Plays the main thread's event loop in tests of threaded adapters: drains a task queue on the test's
// thread as tasks arrive.
#include <chrono>

#include "platform/dispatch/main_task_queue.h"

namespace kestrune::test {

// Runs main-queue tasks as they come until `done` holds or `limit` has passed; whether `done` holds.
template <class Pred>
bool drainUntil(MainTaskQueue& main, Pred done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (main.waitForTask(std::chrono::milliseconds(20))) main.drain();
    }
    return true;
}

}  // namespace kestrune::test
