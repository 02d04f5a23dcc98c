#pragma once
// Fake ports for the connection monitor (with test::FakeDispatch): everything happens when the test says so,
// on the test's thread.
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

namespace kestrune::test {

class FakePathMonitor : public PathMonitor {
public:
    void setUpdateHandler(std::function<void(const NetworkPath&)> h) override {
        calls.push_back("setUpdateHandler");
        handler = std::move(h);
    }
    void start() override {
        calls.push_back("start");
        started = true;
    }
    void cancel() override {
        calls.push_back("cancel");
        started = false;
    }
    // The handler runs on the calling thread, which stands for the real monitor's watcher thread.
    void deliver(const NetworkPath& path) {
        if (started) handler(path);
    }

    std::vector<std::string> calls;
    std::function<void(const NetworkPath&)> handler;
    bool started = false;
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
    void runAll() {
        while (!held.empty()) {
            auto task = std::move(held.front());
            held.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> held;
};

}  // namespace kestrune::test
