#pragma once
// Background tasks on threads of their own. Threads that have finished are joined as new ones start;
// joinAll() (and the destructor) waits for the rest, so none is left joinable at exit. To quit without
// waiting out a probe, abort its session first; the task then ends at once.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/ports/run_loop.h"

namespace kestrune {

class ThreadBackgroundTasks : public BackgroundTasks {
public:
    ThreadBackgroundTasks() = default;
    ~ThreadBackgroundTasks() override { joinAll(); }

    ThreadBackgroundTasks(const ThreadBackgroundTasks&) = delete;
    ThreadBackgroundTasks& operator=(const ThreadBackgroundTasks&) = delete;

    void run(std::function<void()> task) override;
    void joinAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace kestrune
