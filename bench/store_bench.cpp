#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "core/sampling/sensor_store.h"
#include "core/smc/smc_sensors.h"
#include "fakes/fake_iokit.h"
#include "support/fake_dispatch.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

class BenchSystemInfo : public SystemInfo {
public:
    int sysctlByName(const std::string&, void*, std::size_t*) override { return -1; }
    ThermalState thermalState() override { return ThermalState::nominal; }
    std::string machineName() override { return "MacBook Pro"; }
};

// The main thread's share of one sample: the task the sampling queue hands over, which applies a result
// of sixty readings (and, once the history is full, drops the oldest snapshot).
void BM_StoreApplySixtyReadings(benchmark::State& state) {
    static const char* prefixes[] = {"Tp", "Te", "Tg", "Tm", "TH", "TB", "Ts", "Ta", "TW", "TP", "TV", "Tz"};
    test::FakeIOKit iokit;
    iokit.add("#KEY", "ui32", {0, 0, 0, 64});
    for (int i = 0; i < 60; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%s%02d", prefixes[i % 12], i);
        iokit.add(key, "flt", test::FakeIOKit::flt(40.0f + static_cast<float>(i) * 0.5f));
    }
    iokit.add("PSTR", "flt", test::FakeIOKit::flt(18.0f));
    iokit.add("FNum", "ui8", {1});
    iokit.add("F0Ac", "flt", test::FakeIOKit::flt(2000.0f));
    test::ManualClock clock;
    test::FakeDispatch dispatch(clock);
    BenchSystemInfo systemInfo;
    test::MemoryUserDefaults defaults;
    SmcSensors controller(iokit);
    SensorStore store({controller, dispatch, clock, systemInfo, defaults});
    store.observe([] {});  // the view bridge listens

    dispatch.runQueues();  // one sample taken; its main-thread task is waiting
    const std::function<void()> handOver = dispatch.main.front();
    for (auto _ : state) handOver();
    benchmark::DoNotOptimize(store.history().size());
    state.counters["readings"] = static_cast<double>(store.current().readings.size());
}
BENCHMARK(BM_StoreApplySixtyReadings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
