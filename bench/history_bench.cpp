#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/history/history_accumulator.h"
#include "core/history/history_range.h"
#include "fakes/manual_clock.h"
#include "platform/history/sqlite_history_database.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr long long firstMinute = 29'000'000;
constexpr long long monthMinutes = 30LL * 24 * 60;

std::string sensorKey(int i) {
    char key[8];
    std::snprintf(key, sizeof key, "T%03d", i);
    return key;
}

Snapshot sample(double unixSeconds) {
    Readings r;
    for (int i = 0; i < 60; ++i) r[sensorKey(i)] = 40.0 + 10.0 * std::sin(unixSeconds / 600.0 + i);
    r["Tp01"] = 55.0 + 5 * std::sin(unixSeconds / 300.0);
    return Snapshot(Date::fromUnixSeconds(unixSeconds), r);
}

// A month of a sixty-sensor machine, written once per run of the benchmarks and shared by them.
const fs::path& monthFile() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("kestrune-bench-history-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        p /= "history.sqlite";
        test::ManualClock clock;
        SqliteHistoryDatabase db(p, clock);
        db.open();
        const std::vector<Fan> fans{{0, 2400, 1200, 6000}, {1, 2600, 1200, 6000}};
        for (long long m = firstMinute; m < firstMinute + monthMinutes; m += 60) {
            HistoryAccumulator acc;
            for (long long s = m * 60; s < (m + 60) * 60; s += 2)
                acc.add(sample(static_cast<double>(s)), fans, 14.0);
            db.write(acc.take(),
                     HistoryRetention::cutoffs(Date::fromUnixSeconds(static_cast<double>(m) * 60)));
        }
        std::atexit([] { fs::remove_all(monthFile().parent_path()); });
        return p;
    }();
    return path;
}

// What the history costs the program per minute: thirty samples collected on the main thread and one
// transaction on the history queue, into a file that already holds a month. Divide by 60 s for the
// share of one core.
void BM_HistoryOneMinuteCollectedAndWritten(benchmark::State& state) {
    test::ManualClock clock;
    SqliteHistoryDatabase db(monthFile(), clock);
    db.open();
    const std::vector<Fan> fans{{0, 2400, 1200, 6000}, {1, 2600, 1200, 6000}};
    long long minute = firstMinute + monthMinutes;
    for (auto _ : state) {
        HistoryAccumulator acc;
        for (int s = 0; s < 60; s += 2) acc.add(sample(static_cast<double>(minute * 60 + s)), fans, 14.0);
        acc.add(ConnectionReading{
            "Wi-Fi", {23.0, 2.0, 0}, Date::fromUnixSeconds(static_cast<double>(minute) * 60)});
        acc.add(ConnectionReading{
            "Wi-Fi", {24.0, 2.0, 0}, Date::fromUnixSeconds(static_cast<double>(minute) * 60 + 30)});
        const auto error = db.write(acc.take(), HistoryRetention::cutoffs(minuteStart(minute)));
        if (error) state.SkipWithError(error->c_str());
        ++minute;
    }
}
BENCHMARK(BM_HistoryOneMinuteCollectedAndWritten)->Unit(benchmark::kMillisecond);

// Changing the chart to 30 days: the four fixed series and twelve pinned sensors read back through a
// fresh read-only connection and gathered into the range's 2-hour points with their bands.
void BM_HistoryRangeChangeToThirtyDays(benchmark::State& state) {
    const fs::path& path = monthFile();
    const Date now = minuteStart(firstMinute + monthMinutes);
    std::vector<std::string> pinned;
    for (int i = 0; i < 12; ++i) pinned.push_back(sensorKey(i * 5));
    std::size_t points = 0;
    for (auto _ : state) {
        test::ManualClock clock;
        SqliteHistoryDatabase db(path, clock, SqliteHistoryDatabase::Mode::read);
        const RangeChart chart = loadRange(db, HistoryRange::month, now, pinned);
        points = 0;
        for (const auto& s : chart.series) points += s.points.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_HistoryRangeChangeToThirtyDays)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune
