#include <benchmark/benchmark.h>

#include "platform/udisks/udisks_source.h"
#include "support/udisks_standin.h"

namespace kestrune {
namespace {

// What the disk service's drives add to a steady-state sample by themselves: taking in the bus's news
// without waiting, and two cached values, with the two drives on a stand-in service.
void BM_UDisksSourceSampleOfTwoDrives(benchmark::State& state) {
    test::PrivateSystemBus bus;
    test::UDisksStandIn service(bus, test::twoSataDrives());
    auto source = service.running() ? UDisksSource::open({}) : nullptr;
    if (!source || source->offered().size() != 2) {
        state.SkipWithError("the stand-in disk service did not start (python3-dbusmock)");
        return;
    }
    for (auto _ : state) {
        source->lookAtDevices();
        benchmark::DoNotOptimize(source->read(0));
        benchmark::DoNotOptimize(source->read(1));
    }
}
BENCHMARK(BM_UDisksSourceSampleOfTwoDrives)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
