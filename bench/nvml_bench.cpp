#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "fakes/manual_clock.h"
#include "platform/nvml/nvml_source.h"
#include "support/nvml_stand_in.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// What an awake NVIDIA GPU adds to a steady-state sample by itself: its power state looked at in sysfs,
// and its temperature, fan and fan maximum read, against the stand-in library (whose own cost, a log
// line a call, stands in for the driver's). Samples 2 s apart in the clock's time: one in five starts a
// session (start, read, shut down), the others serve its readings.
void BM_NvmlSourceSampleOfOneGpu(benchmark::State& state) {
    test::NvmlStandIn nvml;
    if (!nvml.loaded()) {
        state.SkipWithError("the stand-in NVML library did not load");
        return;
    }
    nvml.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 47, 38);
    std::random_device random;
    const fs::path pci = fs::temp_directory_path() / ("kestrune-nvml-bench-" + std::to_string(random()));
    const fs::path gpu = pci / "0000:01:00.0";
    fs::create_directories(gpu / "power");
    std::ofstream(gpu / "vendor") << "0x10de\n";
    std::ofstream(gpu / "class") << "0x030000\n";
    std::ofstream(gpu / "power" / "runtime_status") << "active\n";
    std::ofstream(gpu / "power_state") << "D0\n";
    auto clock = std::make_shared<test::ManualClock>();
    auto source = NvmlSource::open({pci.string(), "libnvidia-ml.so.1", clock});
    // The first read learns the GPU's fan, which the offer then holds.
    if (source) {
        source->read(0);
        source->rediscover();
    }
    if (!source || source->offered().size() != 3) {
        state.SkipWithError("the GPU was not offered");
    } else {
        for (auto _ : state) {
            clock->advance(std::chrono::seconds(2));
            source->lookAtDevices();
            for (std::size_t i = 0; i < source->offered().size(); ++i)
                benchmark::DoNotOptimize(source->read(i));
        }
    }
    source.reset();
    std::error_code ignored;
    fs::remove_all(pci, ignored);
}
BENCHMARK(BM_NvmlSourceSampleOfOneGpu)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
