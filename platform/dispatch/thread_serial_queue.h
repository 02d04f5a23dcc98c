#pragma once
// A serial queue on a thread of its own, with timers that tick on that thread. Tasks and ticks run one
// at a time in the order they fall due, so nothing they share needs a further lock.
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

    struct State;

private:
    std::string label_;
    std::shared_ptr<State> state_;
};

}  // namespace kestrune
