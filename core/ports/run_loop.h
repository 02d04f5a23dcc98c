#pragma once
// Main-thread timers and background tasks, as the connection monitor uses them.
#include <chrono>
#include <functional>
#include <memory>

namespace kestrune {

class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;  // invalidates
    virtual void invalidate() = 0;
};

class RunLoop {
public:
    virtual ~RunLoop() = default;
    // `block` runs on the main thread every `interval`, up to `tolerance` late.
    virtual std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds interval,
                                                              std::chrono::milliseconds tolerance,
                                                              std::function<void()> block) = 0;
};

class BackgroundTasks {
public:
    virtual ~BackgroundTasks() = default;
    // Runs `task` on a thread of its own, off the main thread.
    virtual void run(std::function<void()> task) = 0;
};

}  // namespace kestrune
