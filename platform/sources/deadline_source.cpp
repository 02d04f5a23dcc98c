#include "platform/sources/deadline_source.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/dispatch/thread_serial_queue.h"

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
    // A listing given up on: out until it returns, then whether it found sensors that joined (read once
    // no reader is stuck). Guarded by the mutex like the rest.
    enum class LateListing { none, out, foundNone, found };
    LateListing lateListing = LateListing::none;
    // Once a read here has been stuck, reads go to a reader of their own: a source that hung once may
    // well hang again, and each time that happens inline it leaves a thread behind.
    std::atomic<bool> handOff{false};
};

bool DeadlineSource::readsInline() const {
    return ThreadSerialQueue::onQueueThread() && !shared_->handOff.load();
}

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

// One batch of reads as its reader and the caller share it: how far the reader got, what it read, and
// whether the caller gave up on it.
struct DeadlineSource::Batch {
    std::mutex mutex;
    std::vector<std::size_t> sensors;
    std::vector<std::optional<double>> values;
    std::size_t reading = 0;  // the place in `sensors` being read
    bool abandoned = false;
    std::string stuckKey;  // set as the caller gives up
};

std::vector<std::optional<double>> DeadlineSource::readAll(const std::vector<std::size_t>& wanted) {
    std::vector<std::optional<double>> out(wanted.size());
    std::vector<std::size_t> todo;  // places in `wanted` to read
    {
        std::lock_guard lock(shared_->mutex);
        // While a listing is stuck, the reader's state is half made: nothing is read.
        if (shared_->stuck.count(listingKey)) return out;
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            if (inner_->asleep(wanted[k]) || shared_->stuck.count(inner_->offered()[wanted[k]].id)) continue;
            todo.push_back(k);
        }
    }
    const bool here = readsInline();
    for (std::size_t from = 0; from < todo.size();) {
        auto batch = std::make_shared<Batch>();
        for (std::size_t k = from; k < todo.size(); ++k) batch->sensors.push_back(wanted[todo[k]]);
        batch->values.resize(batch->sensors.size());
        // Stops at the first read after the caller gave up: what it would read next is read by then on a
        // fresh reader, and two readers must not race in the source.
        auto work = [inner = inner_, batch] {
            for (std::size_t i = 0; i < batch->sensors.size(); ++i) {
                {
                    std::lock_guard lock(batch->mutex);
                    if (batch->abandoned) return false;
                    batch->reading = i;
                }
                auto value = inner->read(batch->sensors[i]);
                std::lock_guard lock(batch->mutex);
                if (batch->abandoned) return false;
                batch->values[i] = value;
            }
            return true;
        };
        // Marked before the abandoned reader can return, so its return always clears the mark.
        auto givenUp = [inner = inner_, shared = shared_, batch, here] {
            std::string key, name;
            {
                std::lock_guard lock(batch->mutex);
                batch->abandoned = true;
                const std::size_t sensor = batch->sensors[batch->reading];
                key = batch->stuckKey = inner->offered()[sensor].id;
                name = inner->describe(sensor);
            }
            std::lock_guard guard(shared->mutex);
            shared->stuck[key] = name;
            ++stuckInProcess;
            if (here) shared->handOff = true;
        };
        auto returned = [shared = shared_, batch](bool&&) {
            std::string key;
            {
                std::lock_guard lock(batch->mutex);
                key = batch->stuckKey;
            }
            std::lock_guard guard(shared->mutex);
            shared->stuck.erase(key);
            --stuckInProcess;
        };
        if (here) {
            // Returns only in time: past the deadline the sample goes on without this thread, and the
            // sample taken again on the thread that goes on reads the rest on a reader.
            ThreadSerialQueue::runHereWithin(
                deadline_, [&work] { work(); }, givenUp, [returned]() mutable { returned(false); });
            for (std::size_t i = 0; i < batch->sensors.size(); ++i) out[todo[from + i]] = batch->values[i];
            break;
        }
        ++handOffs_;
        const auto finished = reader_.call(deadline_, std::move(work), IfAbandoned<bool>{givenUp, returned});
        std::lock_guard lock(batch->mutex);
        const std::size_t read = finished ? batch->sensors.size() : batch->reading;
        for (std::size_t i = 0; i < read; ++i) out[todo[from + i]] = batch->values[i];
        if (finished) break;
        from += read + 1;  // past the stuck one
    }
    return out;
}

bool DeadlineSource::rediscover() {
    // A stuck read still uses the reader's state, which a listing replaces.
    if (stuckReaders() > 0) return false;
    // A listing that returned after its deadline has already taken in what it found.
    using LateListing = Shared::LateListing;
    {
        std::lock_guard lock(shared_->mutex);
        if (std::exchange(shared_->lateListing, LateListing::none) == LateListing::found) return true;
    }
    auto ifStuck = stuckUntilReturned<bool>(
        listingKey, [] { return std::string("Sensor discovery"); },
        [shared = shared_](bool&& found) {
            std::lock_guard lock(shared->mutex);
            if (shared->lateListing == LateListing::out)
                shared->lateListing = found ? LateListing::found : LateListing::foundNone;
        });
    const bool here = readsInline();
    auto givenUp = [shared = shared_, mark = std::move(ifStuck.givenUp), here] {
        mark();
        std::lock_guard lock(shared->mutex);
        shared->lateListing = LateListing::out;
        if (here) shared->handOff = true;
    };
    if (here) {
        bool found = false;
        ThreadSerialQueue::runHereWithin(
            deadline_, [inner = inner_, &found] { found = inner->rediscover(); }, std::move(givenUp),
            [returned = std::move(ifStuck.returned), &found] { returned(bool(found)); });
        return found;
    }
    ++handOffs_;
    auto joined = reader_.call(
        deadline_, [inner = inner_] { return inner->rediscover(); },
        IfAbandoned<bool>{std::move(givenUp), std::move(ifStuck.returned)});
    return joined ? *joined : false;
}

std::vector<std::string> DeadlineSource::notAnswering() const {
    // And what the source itself knows does not answer (a library that cannot start).
    auto known = inner_->notAnswering();
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> names;
    for (const auto& [stuckKey, name] : shared_->stuck) names.push_back(name);
    for (auto& name : known)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    return names;
}

}  // namespace kestrune
