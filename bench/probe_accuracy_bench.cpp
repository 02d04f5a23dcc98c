// How far the probe's round-trip times are from the truth. The loopback server waits a known delay D
// before each answer, so whatever is measured beyond D is the measurement's error: TLS, loopback, the
// server's own work and the probe's bookkeeping.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/connection/connection_monitor.h"
#include "fakes/connection_fakes.h"
#include "platform/clock/system_clock.h"
#include "platform/dispatch/thread_dispatch.h"
#include "platform/net/curl_http_session.h"
#include "platform/net/thread_background_tasks.h"
#include "support/https_test_server.h"
#include "support/main_queue_pump.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

test::HttpsTestServer& server() {
    static test::HttpsTestServer s;
    return s;
}

CurlHttpSession::Options trusting() {
    CurlHttpSession::Options options;
    options.caFile = server().caFile();
    return options;
}

std::string delayed(std::int64_t delayMs) {
    return server().url("/delay/" + std::to_string(delayMs));
}

// Whole probes through the monitor: the error of the median, and the jitter that a steady delay shows.
void BM_ProbeMedianError(benchmark::State& state) {
    if (!server().running()) return state.SkipWithError("the loopback HTTPS server did not start");
    const auto delay = state.range(0);
    CurlHttpSession session(trusting());
    MainTaskQueue main;
    ThreadDispatch dispatch{main};
    test::FakePathMonitor path;
    test::ManualRunLoop runLoop;
    SystemClock clock;
    ThreadBackgroundTasks tasks;
    ConnectionMonitor monitor({dispatch, path, session, runLoop, tasks, clock, delayed(delay)});
    int published = 0;
    monitor.observe([&] { ++published; });

    double worst = 0;
    bool first = true;
    for (auto _ : state) {
        const int before = published;
        if (first) {
            path.deliver(test::wiredPath);
            first = false;
        } else {
            runLoop.tick();
        }
        if (!test::drainUntil(
                main, [&] { return published > before; }, 60s))
            return state.SkipWithError("no reading within a minute");
        const auto& stats = monitor.reading()->stats;
        if (!stats.medianMs || !stats.jitterMs) return state.SkipWithError("a request failed");
        const double error = *stats.medianMs - static_cast<double>(delay);
        worst = std::max(worst, error);
        state.counters["median_error_ms"] += error;
        state.counters["jitter_ms"] += *stats.jitterMs;
    }
    for (auto* name : {"median_error_ms", "jitter_ms"})
        state.counters[name] = benchmark::Counter(state.counters[name], benchmark::Counter::kAvgIterations);
    state.counters["worst_median_error_ms"] = worst;
}
BENCHMARK(BM_ProbeMedianError)->Arg(0)->Arg(20)->Arg(100)->Iterations(10)->Unit(benchmark::kMillisecond);

// Single requests timed as the probe times them: on a connection already set up, and on a fresh one,
// which pays for the TCP and TLS handshakes (the probe's first request, which jitter sets aside).
void BM_RequestError(benchmark::State& state) {
    if (!server().running()) return state.SkipWithError("the loopback HTTPS server did not start");
    const bool fresh = state.range(0) == 1;
    constexpr std::int64_t delay = 20;
    auto session = std::make_unique<CurlHttpSession>(trusting());
    session->get(delayed(0));
    double worst = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            session = std::make_unique<CurlHttpSession>(trusting());
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = session->get(delayed(delay));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (outcome.statusCode != 200) return state.SkipWithError("a request failed");
        worst = std::max(worst, ms - delay);
        state.counters["error_ms"] += ms - delay;
    }
    state.counters["error_ms"] =
        benchmark::Counter(state.counters["error_ms"], benchmark::Counter::kAvgIterations);
    state.counters["worst_error_ms"] = worst;
}
BENCHMARK(BM_RequestError)->ArgName("fresh")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune
