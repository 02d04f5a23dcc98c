#include "platform/hwmon/deadline_source.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace kestrune {

namespace {
std::atomic<std::size_t> stuckInProcess{0};
}  // namespace

std::size_t DeadlineSource::stuckReaders() {
    return stuckInProcess.load();
}

// What the source and its abandoned readers share: the keys whose read is still stuck.
struct DeadlineSource::Shared {
    mutable std::mutex mutex;
    std::map<std::string, std::string> stuck;  // key -> what stopped answering
};

// One reader thread and the one read it is asked to do at a time.
struct DeadlineSource::Reader {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<HwmonKey> job;
    std::optional<double> result;
    bool done = false;
    bool stop = false;
    bool abandoned = false;  // the caller gave up on it: it ends after its read returns
    std::thread thread;

    static void run(std::shared_ptr<Reader> self, std::shared_ptr<HwmonSource> inner,
                    std::shared_ptr<Shared> shared) {
        for (;;) {
            std::unique_lock lock(self->mutex);
            self->changed.wait(lock, [&] { return self->job || self->stop; });
            if (self->stop) return;
            HwmonKey key = std::move(*self->job);
            self->job.reset();
            lock.unlock();

            std::optional<double> value = inner->read(key);

            lock.lock();
            if (self->abandoned) {
                lock.unlock();
                std::lock_guard guard(shared->mutex);
                shared->stuck.erase(key.key);
                --stuckInProcess;
                return;
            }
            self->result = value;
            self->done = true;
            self->changed.notify_all();
        }
    }
};

DeadlineSource::DeadlineSource(std::shared_ptr<HwmonSource> inner, std::chrono::milliseconds deadline)
    : inner_(std::move(inner)), deadline_(deadline), shared_(std::make_shared<Shared>()) {}

DeadlineSource::~DeadlineSource() {
    if (!reader_) return;
    {
        std::lock_guard lock(reader_->mutex);
        reader_->stop = true;
    }
    reader_->changed.notify_all();
    reader_->thread.join();  // idle: a reader that missed a deadline was already let go
}

std::optional<double> DeadlineSource::read(const HwmonKey& key) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stuck.count(key.key)) return std::nullopt;
    }
    if (!reader_) {
        reader_ = std::make_shared<Reader>();
        reader_->thread = std::thread(&Reader::run, reader_, inner_, shared_);
    }
    std::unique_lock lock(reader_->mutex);
    reader_->job = key;
    reader_->done = false;
    reader_->changed.notify_all();
    if (reader_->changed.wait_for(lock, deadline_, [&] { return reader_->done; })) return reader_->result;

    // Marked stuck before the reader can see that it was abandoned, so its return always clears it.
    reader_->abandoned = true;
    {
        std::lock_guard guard(shared_->mutex);
        shared_->stuck[key.key] = inner_->describe(key);
    }
    ++stuckInProcess;
    lock.unlock();
    reader_->thread.detach();
    reader_.reset();
    return std::nullopt;
}

std::vector<std::string> DeadlineSource::notAnswering() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> names;
    for (const auto& [stuckKey, name] : shared_->stuck) names.push_back(name);
    return names;
}

}  // namespace kestrune
