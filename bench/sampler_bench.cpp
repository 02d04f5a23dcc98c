// Steady-state sampling of the simulated machine through the stand-in AppleSMC service: what the
// sampling queue pays every 2 seconds once discovery is done.
#include <benchmark/benchmark.h>

#include "core/sampling/sampler.h"
#include "core/smc/smc_sensors.h"
#include "fakes/manual_clock.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"

namespace kestrune {
namespace {

void BM_SamplerSteadyState(benchmark::State& state) {
    test::ManualClock clock;
    auto machine = std::make_shared<SimulatedMachine>(clock);
    StandInIOKit iokit;
    iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    // Past discovery and past the key that stops answering.
    for (int i = 0; i <= SimulatedMachine::failingKeyReads; ++i) sampler.sample();

    std::size_t fans = 0;
    std::uint64_t before = iokit.exchangeCount();
    for (auto _ : state) {
        clock.advance(std::chrono::seconds(2));  // one model step per sample, as in the application
        SampleResult result = sampler.sample();
        fans = result.fans.size();
        benchmark::DoNotOptimize(result);
    }
    double exchanges = static_cast<double>(iokit.exchangeCount() - before);
    state.counters["exchanges/sample"] = benchmark::Counter(exchanges, benchmark::Counter::kAvgIterations);
    state.counters["keys"] = static_cast<double>(sampler.keys().size());
    state.counters["keys+2+3*fans"] = static_cast<double>(sampler.keys().size() + 2 + 3 * fans);
}
BENCHMARK(BM_SamplerSteadyState);

}  // namespace
}  // namespace kestrune
