#pragma once
// Real threads for the tests of threaded adapters: a serial queue with a thread of its own, and a
// main queue that the test thread drains.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ports/clock.h"
#include "core/ports/dispatch.h"

namespace kestrune::testing {

class TaskList {
public:
    void push(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_all();
    }
    // Runs what is queued; waits up to `wait` for the first task when there is none.
    bool runPending(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
        std::deque<std::function<void()>> now;
        {
            std::unique_lock lock(mutex_);
            ready_.wait_for(lock, wait, [&] { return !tasks_.empty(); });
            now.swap(tasks_);
        }
        for (auto& task : now) task();
        return !now.empty();
    }
    // Runs tasks as they come until `done` holds or `limit` has passed; whether `done` holds.
    template <class Pred>
    bool runUntil(Pred done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            runPending(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

class ThreadedSerialQueue : public SerialQueue {
public:
    explicit ThreadedSerialQueue(std::string label) : label_(std::move(label)), thread_([this] { loop(); }) {}
    ~ThreadedSerialQueue() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        thread_.join();
    }
    const std::string& label() const override { return label_; }
    void async(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_all();
    }
    std::unique_ptr<TimerSource> makeTimer() override { return nullptr; }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (stopping_) return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::string label_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// Serial queues on threads of their own; the main queue is a task list the test drains.
class ThreadedTestDispatch : public Dispatch {
public:
    std::unique_ptr<SerialQueue> makeSerialQueue(std::string label, QualityOfService) override {
        return std::make_unique<ThreadedSerialQueue>(std::move(label));
    }
    void asyncMain(std::function<void()> task) override { main.push(std::move(task)); }

    TaskList main;
};

}  // namespace kestrune::testing

namespace kestrune::testing {

// The system's clocks.
class SystemTestClock : public Clock {
public:
    Date now() const override {
        using namespace std::chrono;
        return Date::fromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
    }
    MonotonicTime uptime() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace kestrune::testing
