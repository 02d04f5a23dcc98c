#include "platform/dispatch/thread_serial_queue.h"
#include "platform/dispatch/thread_name.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrune {

namespace {
using SteadyClock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Utility work yields to the GUI thread. Linux applies a nice value to the calling thread alone.
constexpr int utilityNice = 10;

struct TimerEntry {
    // Guarded by the queue's mutex.
    std::shared_ptr<const std::function<void()>> handler;
    SteadyClock::time_point deadline{};
    nanoseconds interval{0};
    nanoseconds leeway{0};
    bool scheduled = false;
    bool resumed = false;
    bool cancelled = false;

    bool armed() const { return scheduled && resumed && !cancelled && handler; }
};
}  // namespace

struct ThreadSerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::vector<std::shared_ptr<TimerEntry>> timers;
    bool stopping = false;
    std::thread thread;

    void run(const std::string& label, QualityOfService qos);
    std::shared_ptr<TimerEntry> dueTimer(SteadyClock::time_point now) const;
    std::optional<SteadyClock::time_point> nextWake() const;
};

namespace {
class ThreadTimerSource : public TimerSource {
public:
    explicit ThreadTimerSource(std::shared_ptr<ThreadSerialQueue::State> state) : state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        state_->timers.push_back(entry_);
    }
    ~ThreadTimerSource() override { cancel(); }

    void schedule(nanoseconds deadline, nanoseconds interval, nanoseconds leeway) override {
        std::lock_guard lock(state_->mutex);
        entry_->deadline = SteadyClock::now() + deadline;
        entry_->interval = interval;
        entry_->leeway = std::max(leeway, nanoseconds{0});
        entry_->scheduled = true;
        state_->wake.notify_all();
    }
    void setEventHandler(std::function<void()> handler) override {
        auto shared = std::make_shared<const std::function<void()>>(std::move(handler));
        std::lock_guard lock(state_->mutex);
        entry_->handler = std::move(shared);
    }
    void resume() override {
        std::lock_guard lock(state_->mutex);
        entry_->resumed = true;
        state_->wake.notify_all();
    }
    void cancel() override {
        std::shared_ptr<const std::function<void()>> handler;  // released outside the lock
        std::lock_guard lock(state_->mutex);
        if (entry_->cancelled) return;
        entry_->cancelled = true;
        handler = std::move(entry_->handler);
        std::erase(state_->timers, entry_);
    }

private:
    std::shared_ptr<ThreadSerialQueue::State> state_;
    std::shared_ptr<TimerEntry> entry_ = std::make_shared<TimerEntry>();
};
}  // namespace

// The armed timer with the earliest deadline that has passed.
std::shared_ptr<TimerEntry> ThreadSerialQueue::State::dueTimer(SteadyClock::time_point now) const {
    std::shared_ptr<TimerEntry> due;
    for (const auto& t : timers)
        if (t->armed() && t->deadline <= now && (!due || t->deadline < due->deadline)) due = t;
    return due;
}

// Coalescing within the leeway: the most urgent timer must fire by its deadline plus its leeway; waking
// at the latest deadline that is still inside that window lets every timer due by then fire in one
// wake-up, none early and none later than its own leeway allows. A lone timer fires on its deadline.
std::optional<SteadyClock::time_point> ThreadSerialQueue::State::nextWake() const {
    std::optional<SteadyClock::time_point> latest;
    for (const auto& t : timers)
        if (t->armed() && (!latest || t->deadline + t->leeway < *latest)) latest = t->deadline + t->leeway;
    if (!latest) return std::nullopt;
    std::optional<SteadyClock::time_point> wake;
    for (const auto& t : timers)
        if (t->armed() && t->deadline <= *latest && (!wake || t->deadline > *wake)) wake = t->deadline;
    return wake;
}

void ThreadSerialQueue::State::run(const std::string& label, QualityOfService qos) {
    nameThisThread(label);
    if (qos == QualityOfService::utility) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), utilityNice);

    std::unique_lock lock(mutex);
    while (!stopping) {
        // At most one tick and one task per turn, so a timer that is always due cannot starve the tasks
        // and a long task list cannot hold back a tick by more than one task.
        bool worked = false;
        const auto now = SteadyClock::now();
        if (auto timer = dueTimer(now)) {
            auto handler = timer->handler;
            if (timer->interval <= nanoseconds{0}) {
                timer->scheduled = false;  // a single tick
            } else {
                // Missed ticks are not replayed: the next deadline is the first one on the grid still ahead.
                auto next = timer->deadline + timer->interval;
                if (next <= now) next += ((now - next) / timer->interval + 1) * timer->interval;
                timer->deadline = next;
            }
            lock.unlock();
            (*handler)();
            handler.reset();
            lock.lock();
            worked = true;
        }
        if (!stopping && !tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // its captures go before the lock is taken again
            lock.lock();
            worked = true;
        }
        if (worked || stopping) continue;
        if (auto wakeAt = nextWake())
            wake.wait_until(lock, *wakeAt);
        else
            wake.wait(lock);
    }
}

ThreadSerialQueue::ThreadSerialQueue(std::string label, QualityOfService qos)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    // The thread holds the state too, so a queue destroyed from one of its own tasks stays sound.
    state_->thread = std::thread([state = state_, label = label_, qos] { state->run(label, qos); });
}

ThreadSerialQueue::~ThreadSerialQueue() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->tasks);
        state_->wake.notify_all();
    }
    if (state_->thread.get_id() == std::this_thread::get_id())
        state_->thread.detach();
    else
        state_->thread.join();
}

void ThreadSerialQueue::async(std::function<void()> task) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->tasks.push_back(std::move(task));
    state_->wake.notify_all();
}

std::unique_ptr<TimerSource> ThreadSerialQueue::makeTimer() {
    return std::make_unique<ThreadTimerSource>(state_);
}

}  // namespace kestrune
