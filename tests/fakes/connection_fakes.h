#pragma once
// Fake ports for the connection monitor: everything happens when the test says so, on the test's thread.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/dispatch.h"
#include "core/ports/http_session.h"
#include "core/ports/path_monitor.h"
#include "core/ports/run_loop.h"
#include "fakes/manual_clock.h"

namespace kestrune::fakes {

// Serial queues and the main queue are task lists that the test drains.
class ManualDispatch : public Dispatch {
public:
    struct Queue : SerialQueue {
        explicit Queue(std::string l, std::deque<std::function<void()>>& t) : name(std::move(l)), tasks(t) {}
        const std::string& label() const override { return name; }
        void async(std::function<void()> task) override { tasks.push_back(std::move(task)); }
        std::unique_ptr<TimerSource> makeTimer() override { return nullptr; }
        std::string name;
        std::deque<std::function<void()>>& tasks;
    };

    std::unique_ptr<SerialQueue> makeSerialQueue(std::string label, QualityOfService) override {
        labels.push_back(label);
        return std::make_unique<Queue>(std::move(label), queued);
    }
    void asyncMain(std::function<void()> task) override { main.push_back(std::move(task)); }

    static void drain(std::deque<std::function<void()>>& tasks) {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
    void drainQueues() { drain(queued); }
    void drainMain() { drain(main); }

    std::vector<std::string> labels;
    std::deque<std::function<void()>> queued;  // every serial queue's tasks, in order
    std::deque<std::function<void()>> main;
};

class FakePathMonitor : public PathMonitor {
public:
    void setUpdateHandler(std::function<void(const NetworkPath&)> h) override {
        calls.push_back("setUpdateHandler");
        handler = std::move(h);
    }
    void start(SerialQueue& q) override {
        calls.push_back("start " + q.label());
        queue = &q;
    }
    void cancel() override {
        calls.push_back("cancel");
        queue = nullptr;
    }
    // As the real one does: the handler runs on the start queue.
    void deliver(const NetworkPath& path) {
        queue->async([this, path] { handler(path); });
    }

    std::vector<std::string> calls;
    std::function<void(const NetworkPath&)> handler;
    SerialQueue* queue = nullptr;
};

inline constexpr NetworkPath wifiPath{true, true, false};
inline constexpr NetworkPath wiredPath{true, false, true};
inline constexpr NetworkPath offlinePath{false, false, false};

// Answers from a script; each request takes its scripted time on the manual clock.
class ScriptedSession : public HttpSession {
public:
    struct Reply {
        HttpOutcome outcome;
        std::chrono::milliseconds takes;
    };
    explicit ScriptedSession(ManualClock& c) : clock(c) {}
    HttpOutcome get(const std::string& url) override {
        urls.push_back(url);
        Reply r = script.empty() ? Reply{{HttpOutcome::Kind::http, 200}, std::chrono::milliseconds(20)}
                                 : script.front();
        if (!script.empty()) script.pop_front();
        clock.advance(r.takes);
        return r.outcome;
    }

    ManualClock& clock;
    std::deque<Reply> script;  // then 200 in 20 ms for ever
    std::vector<std::string> urls;
};

class ManualRunLoop : public RunLoop {
public:
    struct Timer : RepeatingTimer {
        explicit Timer(ManualRunLoop& l) : loop(l) {}
        ~Timer() override { invalidate(); }
        void invalidate() override { loop.block = nullptr; }
        ManualRunLoop& loop;
    };
    std::unique_ptr<RepeatingTimer> scheduleRepeating(std::chrono::milliseconds i,
                                                      std::chrono::milliseconds t,
                                                      std::function<void()> b) override {
        interval = i;
        tolerance = t;
        block = std::move(b);
        return std::make_unique<Timer>(*this);
    }
    void tick() {
        if (block) block();
    }

    std::chrono::milliseconds interval{}, tolerance{};
    std::function<void()> block;
};

// Background tasks wait until the test runs them.
class HeldBackgroundTasks : public BackgroundTasks {
public:
    void run(std::function<void()> task) override { held.push_back(std::move(task)); }
    void runAll() { ManualDispatch::drain(held); }

    std::deque<std::function<void()>> held;
};

}  // namespace kestrune::fakes
