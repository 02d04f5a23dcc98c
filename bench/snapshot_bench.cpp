/*
 * Times building a Snapshot from a fixed table of readings that is filled once, outside the timed
 * loop.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/model/snapshot.h"

namespace kestrune {
namespace {

// Sixty readings spread over the groups, like a large Apple-silicon laptop.
Readings sixtyReadings() {
    static const char* prefixes[] = {"Tp", "Te", "Tg", "Tm", "TH", "TB", "Ts", "Ta", "TW", "TP", "TV", "Tz"};
    Readings r;
    for (int i = 0; i < 60; ++i) {
        char key[8];
        // The two-digit index gives each key its own name, so no reading overwrites another: i =
        // 13 stores 46.5 under "Te13".
        std::snprintf(key, sizeof key, "%s%02d", prefixes[i % 12], i);
        r[key] = 40.0 + i * 0.5;
    }
    r["TCMz"] = 71.3;
    return r;
}

void BM_SnapshotFromSixtyReadings(benchmark::State& state) {
    const Readings readings = sixtyReadings();
    for (auto _ : state) {
        Snapshot s(Date{1.0}, readings);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_SnapshotFromSixtyReadings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
