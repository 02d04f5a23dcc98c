/*
 * Gives each task its own thread, listed with a flag that the thread sets as its last step; run()
 * joins the flagged ones before it adds another, and joinAll() waits for the rest.
 */
#include "platform/net/thread_background_tasks.h"
#include "platform/dispatch/thread_name.h"

#include <utility>

namespace kestrune {

void ThreadBackgroundTasks::run(std::function<void()> task) {
    std::list<Worker> finished;
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        auto next = std::next(it);
        if (*it->done) finished.splice(finished.end(), workers_, it);
        it = next;
    }
    for (auto& w : finished) w.thread.join();  // already past their last line: no wait

    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([task = std::move(task), done] {
                            nameThisThread("kestrune.probe");
                            task();
                            *done = true;
                        }),
                        done});
}

void ThreadBackgroundTasks::joinAll() {
    std::list<Worker> all;
    {
        std::lock_guard lock(mutex_);
        // Taking the list out first means the waiting is done without the lock, so a task still
        // running can call run() meanwhile.
        all.swap(workers_);
    }
    for (auto& w : all) w.thread.join();
}

}  // namespace kestrune
