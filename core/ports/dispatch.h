#pragma once
// Serial queues, timers on them and hand-offs to the main thread. Values cross threads only through
// these calls, by copy, so nothing else in the program needs a lock.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kestrune {

enum class QualityOfService { utility, standard };

// A repeating timer that runs its handler on the queue that made it.
class TimerSource {
public:
    virtual ~TimerSource() = default;  // cancels
    // First tick `deadline` from now (zero: at once), then every `interval`; a tick may come up to
    // `leeway` late, so wake-ups can be coalesced.
    virtual void schedule(std::chrono::nanoseconds deadline, std::chrono::nanoseconds interval,
                          std::chrono::nanoseconds leeway) = 0;
    virtual void setEventHandler(std::function<void()> handler) = 0;
    virtual void resume() = 0;
    // Safe from any thread. No tick starts after it returns; a tick already running may finish.
    virtual void cancel() = 0;
};

// Runs tasks one at a time, in the order they were queued.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;  // stops taking tasks, finishes the running one, joins
    virtual const std::string& label() const = 0;
    virtual void async(std::function<void()> task) = 0;
    virtual std::unique_ptr<TimerSource> makeTimer() = 0;
};

class Dispatch {
public:
    virtual ~Dispatch() = default;
    virtual std::unique_ptr<SerialQueue> makeSerialQueue(std::string label, QualityOfService qos) = 0;
    // Runs `task` later on the main thread, after every task queued there before it.
    virtual void asyncMain(std::function<void()> task) = 0;
};

}  // namespace kestrune
