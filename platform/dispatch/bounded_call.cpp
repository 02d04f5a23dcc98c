#include "platform/dispatch/bounded_call.h"

#include "platform/dispatch/thread_name.h"

namespace kestrune {

struct BoundedWorker::Thread {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;   // the call waiting to run; empty while none does
    std::function<void()> late;  // what an abandoned job leaves to do once it returns
    bool done = false;
    bool stop = false;
    bool abandoned = false;  // the caller gave up on it: it ends after its job returns
    std::thread thread;
};

void BoundedWorker::serve(std::shared_ptr<Thread> self, std::string name) {
    nameThisThread(name);
    for (;;) {
        std::unique_lock lock(self->mutex);
        self->changed.wait(lock, [&] { return self->job || self->stop; });
        if (self->stop) return;
        std::function<void()> job = std::move(self->job);
        self->job = nullptr;
        lock.unlock();

        job();

        lock.lock();
        if (self->abandoned) {
            std::function<void()> late = std::move(self->late);
            lock.unlock();
            if (late) late();
            return;
        }
        self->done = true;
        // Told after the lock is let go, so the caller wakes once, not again on the lock.
        lock.unlock();
        self->changed.notify_all();
    }
}

BoundedWorker::~BoundedWorker() {
    if (!thread_) return;
    {
        std::lock_guard lock(thread_->mutex);
        thread_->stop = true;
    }
    thread_->changed.notify_all();
    thread_->thread.join();  // idle: a thread that missed a deadline was already let go
}

bool BoundedWorker::runWithin(std::chrono::milliseconds deadline, std::function<void()> job,
                              std::function<void()> givenUp, std::function<void()> late) {
    if (!thread_) {
        thread_ = std::make_shared<Thread>();
        thread_->thread = std::thread(&BoundedWorker::serve, thread_, threadName_);
    }
    std::unique_lock lock(thread_->mutex);
    thread_->job = std::move(job);
    thread_->done = false;
    lock.unlock();
    thread_->changed.notify_all();
    lock.lock();
    if (thread_->changed.wait_for(lock, deadline, [&] { return thread_->done; })) return true;

    // Under the thread's lock, so the job cannot be seen returning before the caller has given up.
    thread_->abandoned = true;
    thread_->late = std::move(late);
    if (givenUp) givenUp();
    lock.unlock();
    thread_->thread.detach();
    thread_.reset();
    return false;
}

}  // namespace kestrune
