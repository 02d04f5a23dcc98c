#pragma once
// A serial queue on a thread of its own, with timers that tick on that thread. Tasks and ticks run one
// at a time in the order they fall due, so nothing they share needs a further lock.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/ports/dispatch.h"

namespace kestrune {

class ThreadSerialQueue : public SerialQueue {
public:
    // Starts the thread at once. Utility work runs at a lower scheduling priority than the GUI.
    ThreadSerialQueue(std::string label, QualityOfService qos);
    // Drops the tasks not yet started, lets the running one finish, stops every timer and joins.
    ~ThreadSerialQueue() override;
    ThreadSerialQueue(const ThreadSerialQueue&) = delete;
    ThreadSerialQueue& operator=(const ThreadSerialQueue&) = delete;

    const std::string& label() const override { return label_; }
    void async(std::function<void()> task) override;
    // The timer may outlive the queue; it then never ticks again.
    std::unique_ptr<TimerSource> makeTimer() override;

    // Work that may block for ever in the kernel (a sysfs read of a wedged device) can run on the
    // queue's own thread, so that no second thread wakes for it: a watchdog thread sleeps on a timer
    // that only an overrun fires. Whether the calling thread is one of these queues' threads.
    static bool onQueueThread();
    // On a queue's thread: runs `work` here and returns once it has, if within `deadline`. If it
    // misses the deadline the call never returns. `givenUp` runs on the watchdog thread; the queue then
    // goes on at once on a fresh thread, where the timer tick that was running ticks again (a task
    // that was running is not run again). Should `work` return after all, `late` runs here and this
    // thread then waits for ever, touching nothing of the queue's.
    static void runHereWithin(std::chrono::milliseconds deadline, const std::function<void()>& work,
                              std::function<void()> givenUp, std::function<void()> late);

    struct State;

private:
    std::string label_;
    std::shared_ptr<State> state_;
};

}  // namespace kestrune
