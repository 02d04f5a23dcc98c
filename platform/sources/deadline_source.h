#pragma once
// Hardware reads with a deadline. A sysfs read can block for ever in the kernel (a sleeping disk, a
// wedged controller, a driver waiting on firmware), and no timeout can be put on the read itself. On
// the sampling queue's thread a sample's reads of the source run right there, as one batch, under a
// watchdog that wakes only if the batch overruns: then the queue goes on on a fresh thread, the stuck
// one is let go, and from then on this source's reads run as below. Anywhere else, and after that, the
// batch runs on a reader thread of its own (one hand-off per sample, not one per reading) while the
// caller waits at most the deadline. A read that misses it counts as failed; its thread is abandoned
// where it is stuck (it exits by itself if the read ever returns, reading nothing more) and the rest of
// the batch goes on at once on a fresh reader. While a key's abandoned read has not returned, that key
// fails at once, so one stuck sensor costs one deadline and one thread, not one per sample. Looking at
// the machine again (rediscover) runs the same way. A sensor whose device sleeps is not read at all.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/bounded_call.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

class DeadlineSource final : public SensorSource {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{1000};

    // `inner` is shared with the reader threads, so it lives as long as a stuck read might still use it.
    explicit DeadlineSource(std::shared_ptr<SensorSource> inner,
                            std::chrono::milliseconds deadline = defaultDeadline);

    const std::vector<OfferedSensor>& offered() const override { return inner_->offered(); }
    std::optional<double> read(std::size_t sensor) override { return readAll({sensor}).front(); }
    std::vector<std::optional<double>> readAll(const std::vector<std::size_t>& wanted) override;
    // Looking at the devices' power state never blocks: it is the kernel's own bookkeeping.
    void lookAtDevices() override { inner_->lookAtDevices(); }
    bool asleep(std::size_t sensor) const override { return inner_->asleep(sensor); }
    bool changed() override { return inner_->changed(); }
    std::optional<std::int64_t> readAt(std::size_t sensor) const override { return inner_->readAt(sensor); }
    // Looks again with the same deadline; while a listing is stuck, nothing is read, and none is tried
    // while any read is stuck.
    bool rediscover() override;
    std::string describe(std::size_t sensor) const override { return inner_->describe(sensor); }
    std::vector<std::string> notAnswering() const override;

    // Readers in this process left stuck in a read that has not returned yet: while there is one, the
    // process ends without running its exit handlers (a stuck reader may still use what they free).
    static std::size_t stuckReaders();
    // How many times work was handed to a reader: each wakes two threads, the reader and the caller.
    // Reads run inline on the sampling queue hand nothing off.
    std::size_t handOffs() const { return handOffs_; }

private:
    struct Shared;
    struct Batch;

    // What a stuck listing is marked as (no sensor's identity starts with '#').
    static constexpr const char* listingKey = "#list";

    // A call on the reader that misses the deadline marks `key` stuck under the name `describe` gives,
    // until it returns; `late` then takes what it returned.
    template <typename Result>
    IfAbandoned<Result> stuckUntilReturned(const std::string& key, std::function<std::string()> describe,
                                           std::function<void(Result&&)> late = {});
    // On the sampling queue's own thread, reads run there with a watchdog instead of on a reader, so a
    // sample wakes no second thread; not once a read here has been stuck.
    bool readsInline() const;

    std::shared_ptr<SensorSource> inner_;
    std::chrono::milliseconds deadline_;
    std::shared_ptr<Shared> shared_;
    BoundedWorker reader_{"kestrune.reader"};
    std::size_t handOffs_ = 0;
};

}  // namespace kestrune
