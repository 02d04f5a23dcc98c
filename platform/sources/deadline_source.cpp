#include "platform/sources/deadline_source.h"
#include "platform/dispatch/thread_name.h"

#include <atomic>
#include <condition_variable>
#include <functional>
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

// One reader thread and the one job (a read, or a listing of the chips) it is asked to do at a time.
struct DeadlineSource::Reader {
    struct Job {
        std::string key;  // what is marked stuck while the job does not return
        std::function<std::optional<double>()> work;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
    std::optional<double> result;
    bool done = false;
    bool stop = false;
    bool abandoned = false;  // the caller gave up on it: it ends after its job returns
    std::thread thread;

    static void run(std::shared_ptr<Reader> self, std::shared_ptr<Shared> shared) {
        nameThisThread("kestrune.reader");
        for (;;) {
            std::unique_lock lock(self->mutex);
            self->changed.wait(lock, [&] { return self->job || self->stop; });
            if (self->stop) return;
            Job job = std::move(*self->job);
            self->job.reset();
            lock.unlock();

            std::optional<double> value = job.work();

            lock.lock();
            if (self->abandoned) {
                lock.unlock();
                std::lock_guard guard(shared->mutex);
                shared->stuck.erase(job.key);
                --stuckInProcess;
                return;
            }
            self->result = value;
            self->done = true;
            self->changed.notify_all();
        }
    }
};

DeadlineSource::DeadlineSource(std::shared_ptr<SensorSource> inner, std::chrono::milliseconds deadline)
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

std::optional<std::optional<double>> DeadlineSource::within(const std::string& key,
                                                            std::function<std::optional<double>()> work,
                                                            const std::function<std::string()>& describe) {
    if (!reader_) {
        reader_ = std::make_shared<Reader>();
        reader_->thread = std::thread(&Reader::run, reader_, shared_);
    }
    std::unique_lock lock(reader_->mutex);
    reader_->job = Reader::Job{key, std::move(work)};
    reader_->done = false;
    reader_->changed.notify_all();
    if (reader_->changed.wait_for(lock, deadline_, [&] { return reader_->done; })) return reader_->result;

    // Marked stuck before the reader can see that it was abandoned, so its return always clears it.
    reader_->abandoned = true;
    {
        std::lock_guard guard(shared_->mutex);
        shared_->stuck[key] = describe();
    }
    ++stuckInProcess;
    lock.unlock();
    reader_->thread.detach();
    reader_.reset();
    return std::nullopt;
}

std::optional<double> DeadlineSource::read(std::size_t sensor) {
    if (inner_->asleep(sensor)) return std::nullopt;
    const std::string& key = inner_->offered()[sensor].id;
    {
        std::lock_guard lock(shared_->mutex);
        // While a listing is stuck, the reader's state is half made: nothing is read.
        if (shared_->stuck.count(key) || shared_->stuck.count(listingKey)) return std::nullopt;
    }
    auto value = within(
        key, [inner = inner_, sensor] { return inner->read(sensor); },
        [&] { return inner_->describe(sensor); });
    return value.value_or(std::nullopt);
}

bool DeadlineSource::rediscover() {
    // A stuck read still uses the reader's state, which a listing replaces.
    if (stuckReaders() > 0) return false;
    // A listing that returned after its deadline has already taken in what it found.
    if (lateListing_) {
        auto late = std::move(lateListing_);
        if (*late) return true;
    }
    auto joined = std::make_shared<bool>(false);
    auto done = within(
        listingKey,
        [inner = inner_, joined] {
            *joined = inner->rediscover();
            return std::optional<double>();
        },
        [] { return std::string("Sensor discovery"); });
    if (!done) {
        lateListing_ = std::move(joined);
        return false;
    }
    return *joined;
}

std::vector<std::string> DeadlineSource::notAnswering() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> names;
    for (const auto& [stuckKey, name] : shared_->stuck) names.push_back(name);
    return names;
}

}  // namespace kestrune
