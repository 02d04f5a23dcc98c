#include "platform/sources/deadline_source.h"

#include <atomic>
#include <map>
#include <mutex>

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

DeadlineSource::DeadlineSource(std::shared_ptr<SensorSource> inner, std::chrono::milliseconds deadline)
    : inner_(std::move(inner)), deadline_(deadline), shared_(std::make_shared<Shared>()) {}

template <typename Result>
IfAbandoned<Result> DeadlineSource::stuckUntilReturned(const std::string& key,
                                                       std::function<std::string()> describe,
                                                       std::function<void(Result&&)> late) {
    // Marked before the abandoned reader can return, so its return always clears the mark.
    auto mark = [shared = shared_, key, describe = std::move(describe)] {
        std::lock_guard guard(shared->mutex);
        shared->stuck[key] = describe();
        ++stuckInProcess;
    };
    auto clear = [shared = shared_, key, late = std::move(late)](Result&& result) {
        if (late) late(std::move(result));
        std::lock_guard guard(shared->mutex);
        shared->stuck.erase(key);
        --stuckInProcess;
    };
    return {std::move(mark), std::move(clear)};
}

std::optional<double> DeadlineSource::read(std::size_t sensor) {
    if (inner_->asleep(sensor)) return std::nullopt;
    const std::string& key = inner_->offered()[sensor].id;
    {
        std::lock_guard lock(shared_->mutex);
        // While a listing is stuck, the reader's state is half made: nothing is read.
        if (shared_->stuck.count(key) || shared_->stuck.count(listingKey)) return std::nullopt;
    }
    auto value = reader_.call(
        deadline_, [inner = inner_, sensor] { return inner->read(sensor); },
        stuckUntilReturned<std::optional<double>>(
            key, [inner = inner_, sensor] { return inner->describe(sensor); }));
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
    auto late = std::make_shared<bool>(false);
    auto joined = reader_.call(
        deadline_, [inner = inner_] { return inner->rediscover(); },
        stuckUntilReturned<bool>(
            listingKey, [] { return std::string("Sensor discovery"); },
            [late](bool&& found) { *late = found; }));
    if (!joined) {
        lateListing_ = std::move(late);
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
