/*
 * Producers append under the lock, while the draining thread takes the whole list at once and runs
 * it unlocked.
 */
#include "platform/dispatch/main_task_queue.h"

#include <utility>

namespace kestrune {

void MainTaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
}

std::size_t MainTaskQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    // Run without the lock, so a task can call post without deadlocking.
    for (auto& task : batch) task();
    return batch.size();
}

bool MainTaskQueue::waitForTask(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
}

}  // namespace kestrune
