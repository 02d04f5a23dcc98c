// The rules of the long history without a file: minute statistics, the stored hour blocks, and when
// the recorder writes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/history/history_accumulator.h"
#include "core/history/history_recorder.h"
#include "core/history/hour_block.h"
#include "core/history/outages.h"
#include "support/fake_dispatch.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Takes Unix seconds so that minute numbers can be worked out by hand: 60000 s is minute 1000.
Snapshot snap(double unixSeconds, Readings readings) {
    return Snapshot(Date::fromUnixSeconds(unixSeconds), readings);
}

// Minute 1000 is deliberately split between two batches, so its figures come out right only if
// partial statistics can be merged.
TEST(MinuteStatistics, MatchTheHandTableAcrossBatches) {
    // 1970 + 1000 minutes; the CPU sensor is the only CPU reading, so it is also the CPU average.
    const double m0 = 60000;
    HistoryAccumulator acc;
    acc.add(snap(m0 + 0, {{"Tp01", 40.0}, {"TB0T", 30.0}}), {{0, 1200, 0, 0}}, 5.5);
    acc.add(snap(m0 + 2, {{"Tp01", 47.5}, {"TB0T", 31.0}}), {{0, 1300, 0, 0}}, 8.0);
    HistoryBatch first = acc.take();
    // No battery reading and no power here, so those two series stay at a count of 2 while the CPU
    // and the fan reach 3.
    acc.add(snap(m0 + 4, {{"Tp01", 42.0}}), {{0, 1500, 0, 0}}, std::nullopt);
    // 61 s on, this falls into minute 1001.
    acc.add(snap(m0 + 61, {{"Tp01", 50.0}}), {}, std::nullopt);
    HistoryBatch second = acc.take();
    EXPECT_TRUE(acc.empty());

    EXPECT_EQ(first.samples.size(), 2u);
    EXPECT_EQ(second.samples.size(), 2u);
    EXPECT_EQ(first.samples[0].fans, (std::vector<std::pair<int, double>>{{0, 1200}}));

    // Merge what both batches said about each minute, as the file does.
    std::map<std::pair<std::string, long long>, MinuteStats> merged;
    // The first lookup creates empty statistics, so merging with a count of zero must give back
    // the other side unchanged. The means are weighted by count: Tp01 has 43.75 over 2 samples,
    // then 42 over 1, which gives 129.5 / 3.
    for (const auto* batch : {&first, &second})
        for (const auto& m : batch->minutes)
            merged[{m.series, m.minute}] = MinuteStats::merged(merged[{m.series, m.minute}], m.stats);

    struct Row {
        std::string series;
        long long minute;
        double min, mean, max;
        int count;
    };
    const std::vector<Row> hand{
        {"cpu", 1000, 40.0, (40.0 + 47.5 + 42.0) / 3, 47.5, 3},
        {"sensor:Tp01", 1000, 40.0, (40.0 + 47.5 + 42.0) / 3, 47.5, 3},
        {"sensor:Tp01", 1001, 50.0, 50.0, 50.0, 1},
        {"battery", 1000, 30.0, 30.5, 31.0, 2},
        {"system_power", 1000, 5.5, 6.75, 8.0, 2},
        {"fan0", 1000, 1200, (1200.0 + 1300 + 1500) / 3, 1500, 3},
    };
    for (const Row& r : hand) {
        SCOPED_TRACE(r.series + " " + std::to_string(r.minute));
        // Looked up with at(), which throws for a missing series; the index operator would quietly
        // add an empty one.
        const MinuteStats& s = merged.at({r.series, r.minute});
        EXPECT_DOUBLE_EQ(s.min, r.min);
        EXPECT_NEAR(s.mean, r.mean, 1e-9);
        EXPECT_DOUBLE_EQ(s.max, r.max);
        EXPECT_EQ(s.count, r.count);
    }
    EXPECT_FALSE(merged.count({"gpu", 1000}));  // absent stays absent, never zero
}

TEST(HourBlock, RoundTripsInTheStoredScaleAndMergesCounts) {
    HourBlock block;
    // Minute 0 is merged twice: (2 × 41.04 + 2 × 44) / 4 = 42.52, which is stored in tenths as
    // 42.5.
    block.merge(0, {39.96, 41.04, 42.0, 2});
    // The last minute of the hour, with values below zero, which must survive the encoding.
    block.merge(59, {-5.0, -4.0, -3.0, 1});
    block.merge(0, {40.0, 44.0, 45.0, 2});
    const std::string bytes = block.encode(10);
    // The size is fixed, however few of the sixty minutes are filled.
    ASSERT_EQ(bytes.size(), HourBlock::encodedSize);

    const auto back = HourBlock::decode(bytes, 10);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->minute(0), (MinuteStats{40.0, 42.5, 45.0, 4}));  // 39.96 rounds to 40.0; mean 42.52
    EXPECT_EQ(back->minute(59), (MinuteStats{-5.0, -4.0, -3.0, 1}));
    EXPECT_FALSE(back->minute(1));
    // One byte short is refused as a whole rather than read in part.
    EXPECT_FALSE(HourBlock::decode(bytes.substr(1), 10));

    // Fans keep whole rpm up to the 16-bit limit; counts stop at 255.
    HourBlock fans;
    // Both means weigh 200, so the result is 6100.2, kept as 6100 at scale 1. The counts add up to
    // 400 and are stored as 255.
    fans.merge(3, {6000, 6100.4, 6200, 200});
    fans.merge(3, {6000, 6100, 6200, 200});
    EXPECT_EQ(HourBlock::decode(fans.encode(1), 1)->minute(3), (MinuteStats{6000, 6100, 6200, 255}));
    // The hour is rounded down, not towards zero as plain integer division would do, so minutes
    // before the epoch do not share hour 0 with those after it.
    EXPECT_EQ(hourOfMinute(-1), -1);
    EXPECT_EQ(hourOfMinute(119), 1);
}

// Remembers what it was asked to do.
class RecordingDatabase : public HistoryDatabase {
public:
    // Kept apart from the database because the recorder takes ownership of that; the test holds
    // the same log and can read it throughout.
    struct Log {
        std::vector<HistoryBatch> batches;
        std::vector<HistoryRetention::Cutoffs> cutoffs;
        OpenResult openResult{OpenState::opened, {}};
        std::optional<std::string> writeError;
    };
    explicit RecordingDatabase(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    OpenResult open() override { return log_->openResult; }
    std::optional<std::string> write(const HistoryBatch& b, const HistoryRetention::Cutoffs& c) override {
        // A failed write leaves no trace in the log, so batches counts successful writes only.
        if (log_->writeError) return log_->writeError;
        log_->batches.push_back(b);
        log_->cutoffs.push_back(c);
        return std::nullopt;
    }
    // The reading side returns nothing, as these tests look at what the recorder writes.
    std::vector<HistorySample> samples(Date, Date) override { return {}; }
    std::vector<MinutePoint> minutes(const std::string&, Date, Date) override { return {}; }
    std::vector<ConnectionReading> connections(Date, Date) override { return {}; }
    std::vector<std::string> seriesNames() override { return {}; }

private:
    std::shared_ptr<Log> log_;
};

struct RecorderRig {
    test::ManualClock clock;
    test::FakeDispatch dispatch{clock};
    std::shared_ptr<RecordingDatabase::Log> log = std::make_shared<RecordingDatabase::Log>();

    std::unique_ptr<HistoryRecorder> make() {
        // The database moves into the recorder, and the log stays shared with the rig.
        return std::make_unique<HistoryRecorder>(
            HistoryRecorder::Ports{dispatch, clock, std::make_unique<RecordingDatabase>(log)});
    }
    void sampleEvery2sFor(HistoryRecorder& r, std::chrono::seconds span) {
        // The clock moves before the sample is taken, so 58 s gives 29 samples, at 2 s up to 58 s.
        // Queued work is run after each one, so a write that is due happens before the next
        // sample.
        for (auto t = 0s; t < span; t += 2s) {
            clock.advance(2s);
            r.add(Snapshot(clock.now(), {{"Tp01", 50.0}}), {}, std::nullopt);
            dispatch.runUntilIdle();
        }
    }
};

TEST(HistoryRecorder, WritesOnItsOwnQueueAtMostOnceAMinuteAndTheRestOnFinish) {
    RecorderRig rig;
    auto recorder = rig.make();
    ASSERT_EQ(rig.dispatch.made.size(), 1u);
    EXPECT_EQ(rig.dispatch.made[0].first, "kestrune.history");

    rig.sampleEvery2sFor(*recorder, 58s);
    EXPECT_TRUE(rig.log->batches.empty());
    rig.sampleEvery2sFor(*recorder, 5min);
    // 5 min 58 s of samples: one write per full minute, never two within 60 s.
    ASSERT_EQ(rig.log->batches.size(), 5u);
    std::size_t written = 0;
    for (const auto& b : rig.log->batches) written += b.samples.size();
    // The cutoff is counted back 24 hours from the newest sample in the batch.
    EXPECT_EQ(rig.log->cutoffs.back().samplesBefore.secondsSinceReferenceDate,
              rig.log->batches.back().samples.back().date.secondsSinceReferenceDate - 24 * 3600);

    // Hands over the samples since the last full minute; the write itself happens when the queues
    // run below.
    recorder->finish();
    recorder->add(Snapshot(rig.clock.now(), {}), {}, std::nullopt);  // after quit: ignored
    rig.dispatch.runQueues();
    // The first five batches were counted above, so this adds just what finish wrote.
    for (std::size_t i = 5; i < rig.log->batches.size(); ++i) written += rig.log->batches[i].samples.size();
    // 29 samples from the first 58 s and 150 from the five minutes.
    EXPECT_EQ(written, 179u);  // every sample exactly once, none after finish
    EXPECT_FALSE(recorder->notice());
    recorder.reset();
}

TEST(HistoryRecorder, SaysOnceWhenTheFileIsReplacedOrCannotBeWritten) {
    struct Case {
        const char* name;
        HistoryDatabase::OpenResult open;
        std::optional<std::string> writeError;
        std::optional<std::string> notice;
        bool saving;
        std::size_t batches;
    };
    // A notice does not always mean that saving has stopped: after a replaced file the recorder
    // goes on and writes three batches in three minutes. In the other two cases nothing reaches
    // the log.
    const std::vector<Case> cases{
        {"replaced",
         {HistoryDatabase::OpenState::replaced, "The history file was damaged; it was moved."},
         {},
         "The history file was damaged; it was moved.",
         true,
         3},
        {"unavailable",
         {HistoryDatabase::OpenState::unavailable, "the folder is read-only"},
         {},
         "History is not being saved (the folder is read-only); the chart keeps the last ten minutes.",
         false,
         0},
        {"disk full",
         {HistoryDatabase::OpenState::opened, {}},
         "the disk is full",
         "History is not being saved (the disk is full); the chart keeps the last ten minutes.",
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecorderRig rig;
        // Both results are set before the recorder is made, so they hold however early it opens
        // the database.
        rig.log->openResult = c.open;
        rig.log->writeError = c.writeError;
        auto recorder = rig.make();
        int notices = 0;
        recorder->observe([&notices] { ++notices; });
        rig.sampleEvery2sFor(*recorder, 3min);
        EXPECT_EQ(recorder->notice(), c.notice);
        EXPECT_EQ(recorder->saving(), c.saving);
        // With a full disk, several minutes of samples still bring a single notice, not one for
        // each attempt.
        EXPECT_EQ(notices, c.notice ? 1 : 0);
        EXPECT_EQ(rig.log->batches.size(), c.batches);
    }
}

TEST(Outages, OfflineRunsBecomePeriodsEndedByAReplyOrAGap) {
    // Down means no median and a loss of 100, which is offline even while the link name says
    // Wi-Fi.
    auto at = [](double t, bool up, const char* link = "Wi-Fi") {
        return ConnectionReading{
            link, up ? ProbeStats{20.0, 1.0, 0} : ProbeStats{std::nullopt, std::nullopt, 100}, Date{t}};
    };
    struct Case {
        const char* name;
        std::vector<ConnectionReading> readings;
        std::vector<Outage> expected;
    };
    // A period runs from its first offline reading to the reply that ends it: 30 to 90 is 60 s.
    // Before a gap it ends 30 s after the last offline reading, so 0 and 30 give 60 s and not the
    // whole hour. One that is still going on, marked true, runs to the latest reading, but a
    // single reading counts as 30 s rather than 0.
    const std::vector<Case> cases{
        {"none", {at(0, true), at(30, true)}, {}},
        {"ended by a reply",
         {at(0, true), at(30, false), at(60, false), at(90, true)},
         {{Date{30}, 60, "Wi-Fi", false}}},
        {"no link at all",
         {at(30, false, "Offline"), at(60, true, "Wired")},
         {{Date{30}, 30, "Offline", false}}},
        {"ended by a gap (program not running)",
         {at(0, false), at(30, false), at(3600, false), at(3630, true)},
         {{Date{0}, 60, "Wi-Fi", false}, {Date{3600}, 30, "Wi-Fi", false}}},
        {"still offline",
         {at(0, true), at(30, false), at(60, false), at(90, false)},
         {{Date{30}, 60, "Wi-Fi", true}}},
        {"one offline reading, still offline", {at(30, false)}, {{Date{30}, 30, "Wi-Fi", true}}},
        {"a reply with loss is slow, not offline",
         {at(0, true), ConnectionReading{"Wi-Fi", {300.0, std::nullopt, 80}, Date{30}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Outages::from(c.readings), c.expected);
    }
    EXPECT_EQ(Outages::length(45), "45 s");
    // Past a minute the odd seconds are not shown, and longer spans keep their two largest units:
    // 52 hours are 2 days and 4 hours.
    EXPECT_EQ(Outages::length(3 * 60 + 10), "3 min");
    EXPECT_EQ(Outages::length(80 * 60), "1 h 20 min");
    EXPECT_EQ(Outages::length(52 * 3600), "2 d 4 h");
}

}  // namespace
}  // namespace kestrune
