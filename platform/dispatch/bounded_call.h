#pragma once
// Work that may never return (a read stuck in the kernel, a driver that hangs while its chips are
// listed) runs on a named thread of its own while the caller waits at most a deadline. Work that misses
// it is abandoned where it is stuck: nothing can stop a thread inside the kernel, so the thread ends by
// itself if the work ever returns, and the next call gets a fresh one. The caller is never stuck with it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace kestrune {

// What abandoning a call does beside letting its thread go; both optional.
template <typename Result>
struct IfAbandoned {
    // On the caller's thread as it gives up, always before `returned` can run.
    std::function<void()> givenUp;
    // On the abandoned thread, if the work ever returns, with what it returned.
    std::function<void(Result&&)> returned;
};

// One thread, kept from call to call, that runs one piece of work at a time. Used from one thread.
class BoundedWorker {
public:
    explicit BoundedWorker(std::string threadName) : threadName_(std::move(threadName)) {}
    // Ends an idle thread; an abandoned one keeps only what its work holds.
    ~BoundedWorker();
    BoundedWorker(const BoundedWorker&) = delete;
    BoundedWorker& operator=(const BoundedWorker&) = delete;

    // What `work` returned, or none when it missed `deadline` and was abandoned.
    template <typename Work, typename Result = std::invoke_result_t<Work&>>
    std::optional<Result> call(std::chrono::milliseconds deadline, Work work,
                               IfAbandoned<Result> ifAbandoned = {}) {
        static_assert(!std::is_void_v<Result>, "a bounded call returns what it found");
        auto result = std::make_shared<std::optional<Result>>();
        const bool done = runWithin(
            deadline, [result, work = std::move(work)]() mutable { result->emplace(work()); },
            std::move(ifAbandoned.givenUp),
            [result, returned = std::move(ifAbandoned.returned)] {
                if (returned) returned(std::move(**result));
            });
        if (!done) return std::nullopt;
        return std::move(*result);
    }

private:
    struct Thread;

    static void serve(std::shared_ptr<Thread> thread, std::string name);
    // True when `job` finished within `deadline`; otherwise the thread is let go, `givenUp` runs, and
    // `late` will run on that thread after `job` if it ever returns.
    bool runWithin(std::chrono::milliseconds deadline, std::function<void()> job,
                   std::function<void()> givenUp, std::function<void()> late);

    std::string threadName_;
    std::shared_ptr<Thread> thread_;  // none until the first call, and after one was abandoned
};

// Once, on a thread of its own named `threadName`: what `work` returned, or none when it missed
// `deadline` (its thread is left to end by itself).
template <typename Work>
auto callWithin(std::string threadName, std::chrono::milliseconds deadline, Work work) {
    BoundedWorker worker(std::move(threadName));
    return worker.call(deadline, std::move(work));
}

}  // namespace kestrune
