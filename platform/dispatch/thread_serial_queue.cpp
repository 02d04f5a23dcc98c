#include "platform/dispatch/thread_serial_queue.h"
#include "platform/dispatch/thread_name.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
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
    std::condition_variable gone;  // a thread left the queue
    std::deque<std::function<void()>> tasks;
    std::vector<std::shared_ptr<TimerEntry>> timers;
    std::shared_ptr<TimerEntry> ticking;  // the timer whose handler runs now
    bool stopping = false;
    int threads = 0;     // serving the queue: at most one, and for a moment none while one is replaced
    std::thread thread;  // the one serving the queue, or the last one, ended
    std::string label;
    QualityOfService qos = QualityOfService::utility;

    static void run(const std::shared_ptr<State>& self);
    // From the watchdog: the queue's thread `stuck` is stuck in work that missed its deadline.
    void takeOver(std::thread::id stuck, const std::shared_ptr<State>& self);
    std::shared_ptr<TimerEntry> dueTimer(SteadyClock::time_point now) const;
    std::optional<SteadyClock::time_point> nextWake() const;
    void serve(std::unique_lock<std::mutex>& lock);
};

namespace {
// The queue whose thread this is, if it is one.
thread_local std::shared_ptr<ThreadSerialQueue::State> queueOfThisThread;

// Sleeps on a timer set to the earliest deadline of the work running under it, so it wakes only when
// work overruns; work that finishes in time costs two timer settings and no wake-up. Made on first use
// and never ended: its thread sleeps until the process ends.
class Watchdog {
public:
    using Id = std::uint64_t;

    static Watchdog& instance() {
        static Watchdog* watchdog = new Watchdog;
        return *watchdog;
    }

    // `overrun` runs on the watchdog's thread, under its lock, once the deadline has passed.
    Id arm(SteadyClock::time_point deadline, std::function<void()> overrun) {
        std::lock_guard lock(mutex_);
        const Id id = next_++;
        armed_.emplace(id, Entry{deadline, std::move(overrun)});
        setTimer();
        return id;
    }
    // True when `id` was disarmed before its deadline; false when its overrun has already run.
    bool disarm(Id id) {
        std::lock_guard lock(mutex_);
        if (!armed_.erase(id)) return false;
        setTimer();
        return true;
    }

private:
    struct Entry {
        SteadyClock::time_point deadline;
        std::function<void()> overrun;
    };

    Watchdog() : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
        if (fd_ < 0) std::perror("kestrune: watchdog timer");
        std::thread([this] { serve(); }).detach();
    }

    // Under the lock: the timer set for the earliest deadline, or stopped when nothing is armed.
    void setTimer() {
        std::optional<SteadyClock::time_point> earliest;
        for (const auto& [id, entry] : armed_)
            if (!earliest || entry.deadline < *earliest) earliest = entry.deadline;
        if (earliest == setFor_) return;
        setFor_ = earliest;
        itimerspec due{};
        if (earliest) {
            const auto since = earliest->time_since_epoch();
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
            due.it_value.tv_sec = static_cast<time_t>(seconds.count());
            due.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
            if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
        }
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &due, nullptr);
    }

    void serve() {
        nameThisThread("kestrune.watch");
        for (;;) {
            std::uint64_t expirations = 0;
            if (read(fd_, &expirations, sizeof expirations) < 0 && errno != EINTR) return;
            std::lock_guard lock(mutex_);
            setFor_.reset();  // the timer fired, or was set again before it could be read
            const auto now = SteadyClock::now();
            for (auto it = armed_.begin(); it != armed_.end();) {
                if (it->second.deadline > now) {
                    ++it;
                    continue;
                }
                auto overrun = std::move(it->second.overrun);
                it = armed_.erase(it);
                overrun();
            }
            setTimer();
        }
    }

    std::mutex mutex_;
    std::map<Id, Entry> armed_;
    Id next_ = 1;
    std::optional<SteadyClock::time_point> setFor_;
    int fd_;
};

// Where a thread that was let go ends up if its work ever returns: nothing it could touch is its own.
[[noreturn]] void waitForEver() {
    std::promise<void> never;
    auto future = never.get_future();
    for (;;) future.wait();
}
}  // namespace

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

void ThreadSerialQueue::State::run(const std::shared_ptr<State>& self) {
    queueOfThisThread = self;
    State& state = *self;
    nameThisThread(state.label);
    if (state.qos == QualityOfService::utility)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), utilityNice);

    std::unique_lock lock(state.mutex);
    state.serve(lock);
    --state.threads;
    state.gone.notify_all();
}

void ThreadSerialQueue::State::takeOver(std::thread::id stuck, const std::shared_ptr<State>& self) {
    std::lock_guard lock(mutex);
    if (thread.get_id() != stuck) return;  // already let go, by a queue ended from its own thread
    thread.detach();
    --threads;
    // The tick that was cut short comes again at once, on the thread that goes on.
    if (ticking && !ticking->cancelled) {
        ticking->scheduled = true;
        ticking->deadline = SteadyClock::now();
    }
    ticking.reset();
    if (stopping) {
        gone.notify_all();
        return;
    }
    ++threads;
    thread = std::thread([self] { run(self); });
}

void ThreadSerialQueue::State::serve(std::unique_lock<std::mutex>& lock) {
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
            ticking = timer;
            lock.unlock();
            (*handler)();
            handler.reset();
            lock.lock();
            ticking.reset();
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
    state_->label = label_;
    state_->qos = qos;
    state_->threads = 1;
    // The thread holds the state too, so a queue destroyed from one of its own tasks stays sound.
    state_->thread = std::thread([state = state_] { State::run(state); });
}

ThreadSerialQueue::~ThreadSerialQueue() {
    std::deque<std::function<void()>> dropped;
    std::thread last;
    {
        std::unique_lock lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->tasks);
        state_->wake.notify_all();
        if (state_->thread.get_id() == std::this_thread::get_id()) {
            state_->thread.detach();
            return;
        }
        // A thread stuck in work under the watchdog is let go within that work's deadline.
        state_->gone.wait(lock, [&] { return state_->threads == 0; });
        last = std::move(state_->thread);
    }
    if (last.joinable()) last.join();
}

bool ThreadSerialQueue::onQueueThread() {
    return queueOfThisThread != nullptr;
}

void ThreadSerialQueue::runHereWithin(std::chrono::milliseconds deadline, const std::function<void()>& work,
                                      std::function<void()> givenUp, std::function<void()> late) {
    Watchdog& watchdog = Watchdog::instance();
    const auto id = watchdog.arm(
        SteadyClock::now() + deadline,
        [state = queueOfThisThread, stuck = std::this_thread::get_id(), givenUp = std::move(givenUp)] {
            if (givenUp) givenUp();
            state->takeOver(stuck, state);
        });
    work();
    if (watchdog.disarm(id)) return;
    if (late) late();
    waitForEver();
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
