#include "platform/sources/deadline_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dispatch/thread_serial_queue.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/sources/sources_provider.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Answers every sensor with its place in the offer, except those told to hang, which block until let go.
class HangingSource final : public SensorSource {
public:
    HangingSource() {
        for (const char* id : {"TB0T", "TC0P", "TH00"}) offer_.push_back(OfferedSensor{id});
    }
    const std::vector<OfferedSensor>& offered() const override { return offer_; }
    std::optional<double> read(std::size_t sensor) override {
        std::unique_lock lock(mutex_);
        ++reads_;
        changed_.wait(lock, [&] { return !hanging_.count(offer_[sensor].id); });
        return static_cast<double>(sensor);
    }
    bool asleep(std::size_t sensor) const override { return sensor == sleeping; }
    std::string describe(std::size_t sensor) const override { return "chip " + offer_[sensor].id; }
    // A listing hangs like a read of "#list"; it always finds a newcomer.
    bool rediscover() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !hanging_.count("#list"); });
        ++listings_;
        return true;
    }

    std::size_t sleeping = 99;  // the sensor whose device sleeps

    void hang(const std::string& key) {
        std::lock_guard lock(mutex_);
        hanging_.insert({key, true});
    }
    void letGo() {
        {
            std::lock_guard lock(mutex_);
            hanging_.clear();
        }
        changed_.notify_all();
    }
    int reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    int listings() {
        std::lock_guard lock(mutex_);
        return listings_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, bool> hanging_;
    int reads_ = 0;
    int listings_ = 0;
    std::vector<OfferedSensor> offer_;
};

// Polls what only a thread outside the test's control changes; bounded, never a fixed sleep.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(DeadlineSource, AStuckReadFailsAtItsDeadlineAndTheRestKeepsAnswering) {
    auto inner = std::make_shared<HangingSource>();
    {
        DeadlineSource source(inner, 50ms);
        EXPECT_EQ(source.read(1), 1.0);
        EXPECT_TRUE(source.notAnswering().empty());

        inner->hang("TH00");
        const std::size_t stuckBefore = DeadlineSource::stuckReaders();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(source.read(2), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_EQ(source.notAnswering(), std::vector<std::string>{"chip TH00"});
        EXPECT_EQ(DeadlineSource::stuckReaders(), stuckBefore + 1);

        // A fresh reader serves everything else; the stuck key fails at once, without a second thread.
        EXPECT_EQ(source.read(1), 1.0);
        const int reads = inner->reads();
        EXPECT_EQ(source.read(2), std::nullopt);
        EXPECT_EQ(inner->reads(), reads);
        EXPECT_EQ(DeadlineSource::stuckReaders(), stuckBefore + 1);

        // When the read finally returns, its reader ends and the key answers again.
        inner->letGo();
        EXPECT_TRUE(eventually([&] { return source.notAnswering().empty(); }));
        EXPECT_EQ(DeadlineSource::stuckReaders(), stuckBefore);
        EXPECT_EQ(source.read(2), 2.0);
    }
}

TEST(DeadlineSource, AListingOfTheChipsHasTheSameDeadlineAndNothingIsReadWhileItIsStuck) {
    auto inner = std::make_shared<HangingSource>();
    DeadlineSource source(inner, 50ms);
    const std::size_t stuckBefore = DeadlineSource::stuckReaders();
    EXPECT_TRUE(source.rediscover());

    inner->hang("#list");
    EXPECT_FALSE(source.rediscover());
    EXPECT_EQ(source.notAnswering(), std::vector<std::string>{"Sensor discovery"});
    const int reads = inner->reads();
    EXPECT_EQ(source.read(1), std::nullopt);  // the reader's state is half made
    EXPECT_EQ(inner->reads(), reads);
    // And no listing is tried while anything is stuck.
    EXPECT_FALSE(source.rediscover());

    // The listing that came back late is the one served, and the next one runs as usual.
    inner->letGo();
    EXPECT_TRUE(eventually([&] { return DeadlineSource::stuckReaders() == stuckBefore; }));
    EXPECT_EQ(source.read(1), 1.0);
    const int listings = inner->listings();
    EXPECT_TRUE(source.rediscover());
    EXPECT_EQ(inner->listings(), listings);
    EXPECT_TRUE(source.rediscover());
    EXPECT_EQ(inner->listings(), listings + 1);
}

TEST(DeadlineSource, ASensorWhoseDeviceSleepsIsNotReadAtAll) {
    auto inner = std::make_shared<HangingSource>();
    DeadlineSource source(inner, 50ms);
    inner->sleeping = 2;
    EXPECT_EQ(source.read(2), std::nullopt);
    EXPECT_EQ(inner->reads(), 0);
    EXPECT_TRUE(source.asleep(2));
    inner->sleeping = 99;
    EXPECT_EQ(source.read(2), 2.0);
}

TEST(DeadlineSource, GoingAwayWhileAReadIsStuckLeavesTheReaderWhatItNeeds) {
    auto inner = std::make_shared<HangingSource>();
    std::weak_ptr<HangingSource> watch = inner;
    {
        DeadlineSource source(std::move(inner), 20ms);
        watch.lock()->hang("TH00");
        EXPECT_EQ(source.read(2), std::nullopt);
    }
    // The abandoned reader still holds the source it is stuck in.
    auto held = watch.lock();
    ASSERT_TRUE(held);
    held->letGo();
    held.reset();
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// A sample reads every source in one hand-off to its reader, not one per reading: each hand-off wakes
// two threads, which is what an idle tray costs a laptop's battery.
TEST(DeadlineSource, ASampleHandsEachSourceToItsReaderOnce) {
    std::vector<std::unique_ptr<SensorSource>> sources;
    auto chips = std::make_unique<DeadlineSource>(
        std::make_shared<test::HwmonFixture>(test::hwmonMachine("nct-desktop")));
    auto probes = std::make_unique<DeadlineSource>(std::make_shared<HangingSource>());
    DeadlineSource* first = chips.get();
    DeadlineSource* second = probes.get();
    sources.push_back(std::move(chips));
    sources.push_back(std::move(probes));
    SourcesProvider provider(std::move(sources));
    ASSERT_GT(provider.offered().size(), 20u);

    for (std::size_t sample = 1; sample <= 3; ++sample) {
        const SourceSample read = provider.read({});
        EXPECT_EQ(std::count_if(read.readings.begin(), read.readings.end(),
                                [](const SensorReading& r) { return r.value.has_value(); }),
                  static_cast<long>(provider.offered().size()));
        EXPECT_EQ(first->handOffs(), sample);
        EXPECT_EQ(second->handOffs(), sample);
    }
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// On the sampling queue's thread a sample reads right there and hands nothing to a reader. A read stuck
// there costs the deadline once: the sample is taken again on the thread that goes on, without the
// stuck sensor, and from then on the source's reads go to its reader.
TEST(DeadlineSource, OnTheSamplingQueueReadsRunThereUntilOneIsStuck) {
    auto inner = std::make_shared<HangingSource>();
    DeadlineSource source(inner, 50ms);
    std::mutex mutex;
    std::vector<std::vector<std::optional<double>>> samples;
    ThreadSerialQueue queue("kestrune.test", QualityOfService::standard);
    auto timer = queue.makeTimer();
    timer->setEventHandler([&] {
        auto values = source.readAll({0, 1, 2});
        std::lock_guard lock(mutex);
        samples.push_back(std::move(values));
    });
    auto count = [&] {
        std::lock_guard lock(mutex);
        return samples.size();
    };
    timer->schedule(0ns, 1h, 0ns);
    timer->resume();
    ASSERT_TRUE(eventually([&] { return count() == 1; }));
    EXPECT_EQ(samples[0], (std::vector<std::optional<double>>{0.0, 1.0, 2.0}));
    EXPECT_EQ(source.handOffs(), 0u);

    inner->hang("TC0P");
    timer->schedule(0ns, 1h, 0ns);
    ASSERT_TRUE(eventually([&] { return count() == 2; }));
    EXPECT_EQ(samples[1], (std::vector<std::optional<double>>{0.0, std::nullopt, 2.0}));
    EXPECT_EQ(source.notAnswering(), std::vector<std::string>{"chip TC0P"});
    EXPECT_EQ(source.handOffs(), 1u);

    inner->letGo();
    ASSERT_TRUE(eventually([&] { return source.notAnswering().empty(); }));
    timer->schedule(0ns, 1h, 0ns);
    ASSERT_TRUE(eventually([&] { return count() == 3; }));
    EXPECT_EQ(samples[2], (std::vector<std::optional<double>>{0.0, 1.0, 2.0}));
    EXPECT_EQ(source.handOffs(), 2u);
    timer->cancel();
}

}  // namespace
}  // namespace kestrune
