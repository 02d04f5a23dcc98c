#pragma once
// A dispatch whose queues, timers and main queue all run on the test's thread, only when the test says
// so, on the time of a manual clock. Nothing sleeps: advancing the clock fires every timer whose
// deadline it passes, in deadline order. Each fake must outlive everything made from it.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "fakes/manual_clock.h"

namespace kestrune::test {

class FakeDispatch;

class FakeTimerSource : public TimerSource {
public:
    explicit FakeTimerSource(FakeDispatch& dispatch);
    ~FakeTimerSource() override;

    void schedule(std::chrono::nanoseconds deadline, std::chrono::nanoseconds interval,
                  std::chrono::nanoseconds leeway) override;
    void setEventHandler(std::function<void()> h) override { handler = std::move(h); }
    void resume() override { resumed = true; }
    void cancel() override { cancelled = true; }

    bool armed() const { return nextDeadline && resumed && !cancelled && handler; }

    // What the code under test asked for, for tests to check.
    std::chrono::nanoseconds firstDeadline{}, interval{}, leeway{};
    std::optional<MonotonicTime> nextDeadline;
    bool resumed = false;
    bool cancelled = false;
    int ticks = 0;
    std::function<void()> handler;

private:
    FakeDispatch& dispatch_;
};

class FakeSerialQueue : public SerialQueue {
public:
    FakeSerialQueue(FakeDispatch& dispatch, std::string label, QualityOfService qos);
    ~FakeSerialQueue() override;  // drops its pending tasks, like the real one

    const std::string& label() const override { return label_; }
    void async(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    std::unique_ptr<TimerSource> makeTimer() override { return std::make_unique<FakeTimerSource>(dispatch_); }

    QualityOfService qos;
    std::deque<std::function<void()>> tasks;

private:
    FakeDispatch& dispatch_;
    std::string label_;
};

class FakeDispatch : public Dispatch {
public:
    explicit FakeDispatch(ManualClock& clock) : clock(clock) {}

    std::unique_ptr<SerialQueue> makeSerialQueue(std::string label, QualityOfService qos) override {
        made.emplace_back(label, qos);
        return std::make_unique<FakeSerialQueue>(*this, std::move(label), qos);
    }
    void asyncMain(std::function<void()> task) override { main.push_back(std::move(task)); }

    // Runs due timer ticks and queued serial-queue tasks until none is left; the main queue waits.
    void runQueues() {
        while (runOneOffMain()) {
        }
    }
    // Runs the main queue until it is empty.
    void drainMain() {
        while (!main.empty()) runFront(main);
    }
    // Runs everything that is due, on every queue, until nothing is left.
    void runUntilIdle() {
        while (runOneOffMain() || (!main.empty() && (runFront(main), true))) {
        }
    }
    // Moves the clock forward by `d`, stopping at every timer deadline on the way to run what is due.
    void advance(std::chrono::nanoseconds d) {
        const auto target = clock.uptime() + d;
        runUntilIdle();
        while (auto next = earliestDeadline()) {
            if (*next > target) break;
            clock.advance(*next - clock.uptime());
            runUntilIdle();
        }
        clock.advance(target - clock.uptime());
        runUntilIdle();
    }

    // The live timers and queues, in the order they were made.
    const std::vector<FakeTimerSource*>& timers() const { return timers_; }
    const std::vector<FakeSerialQueue*>& queues() const { return queues_; }

    ManualClock& clock;
    std::vector<std::pair<std::string, QualityOfService>> made;  // every queue ever made
    std::deque<std::function<void()>> main;

private:
    friend class FakeTimerSource;
    friend class FakeSerialQueue;

    static void runFront(std::deque<std::function<void()>>& tasks) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
    }
    std::optional<MonotonicTime> earliestDeadline() const {
        std::optional<MonotonicTime> earliest;
        for (auto* t : timers_)
            if (t->armed() && (!earliest || *t->nextDeadline < *earliest)) earliest = t->nextDeadline;
        return earliest;
    }
    bool runOneOffMain() {
        FakeTimerSource* due = nullptr;
        for (auto* t : timers_)
            if (t->armed() && *t->nextDeadline <= clock.uptime() &&
                (!due || *t->nextDeadline < *due->nextDeadline))
                due = t;
        if (due) {
            if (due->interval > std::chrono::nanoseconds{0})
                *due->nextDeadline += due->interval;
            else
                due->nextDeadline.reset();
            ++due->ticks;
            auto handler = due->handler;  // the handler may cancel or destroy its timer
            handler();
            return true;
        }
        for (auto* q : queues_)
            if (!q->tasks.empty()) {
                runFront(q->tasks);
                return true;
            }
        return false;
    }

    std::vector<FakeTimerSource*> timers_;
    std::vector<FakeSerialQueue*> queues_;
};

inline FakeTimerSource::FakeTimerSource(FakeDispatch& dispatch) : dispatch_(dispatch) {
    dispatch_.timers_.push_back(this);
}
inline FakeTimerSource::~FakeTimerSource() {
    std::erase(dispatch_.timers_, this);
}
inline void FakeTimerSource::schedule(std::chrono::nanoseconds deadline, std::chrono::nanoseconds interval,
                                      std::chrono::nanoseconds leeway) {
    firstDeadline = deadline;
    this->interval = interval;
    this->leeway = leeway;
    nextDeadline = dispatch_.clock.uptime() + deadline;
}

inline FakeSerialQueue::FakeSerialQueue(FakeDispatch& dispatch, std::string label, QualityOfService qos)
    : qos(qos), dispatch_(dispatch), label_(std::move(label)) {
    dispatch_.queues_.push_back(this);
}
inline FakeSerialQueue::~FakeSerialQueue() {
    std::erase(dispatch_.queues_, this);
}

}  // namespace kestrune::test
