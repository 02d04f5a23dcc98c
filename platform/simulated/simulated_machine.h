#pragma once
// A simulated Apple-silicon laptop, served as an SMC key table: sixty-odd temperature keys over every
// component, two fans, system power, the usual non-temperature keys and the hostile keys a real
// controller has. Its values follow a deterministic thermal model driven by the injected clock: a load
// cycle with bursts, heat that lags load, fans that follow heat, power that follows load, and a
// thermal state that rises when the machine runs hot for long and throttles it.
//
// Key reads come from the one thread that makes exchanges (the sampling queue); thermalState() may be
// asked from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/clock.h"
#include "platform/iokit/smc_key_provider.h"
#include "platform/iokit/smc_key_table.h"

namespace kestrune {

class SimulatedMachine : public SmcKeyProvider {
public:
    // The load cycle, in seconds since the machine was created; it repeats every `length`.
    struct Cycle {
        static constexpr double length = 600;
        static constexpr double burstStart = 60, burstEnd = 90;    // a short compile
        static constexpr double heavyStart = 240, heavyEnd = 420;  // a long render: runs hot
        static constexpr double gpuStart = 480, gpuEnd = 540;      // a video call: GPU only
    };
    // What the machine does: the repeating load cycle, or a machine that runs hot from the start under a
    // load that never lets up, throttling (serious, never critical) within seconds, with its second fan
    // failed at 0 rpm: every temperature alert, at once and for as long as it runs.
    enum class Scenario { cycle, hot };

    // The key that stops answering after this many value reads.
    static constexpr const char* failingKey = "TH1a";
    static constexpr int failingKeyReads = 5;

    struct State {
        double seconds = 0;               // model time of the last step
        double cpuLoad = 0, gpuLoad = 0;  // 0..1, after throttling
        double performanceHeat = 0, efficiencyHeat = 0, gpuHeat = 0, chassisHeat = 0;  // 0..1, lagging load
        std::array<double, 2> fanRPM{};
        double power = 0;     // watts
        double pressure = 0;  // accumulated heat stress; its whole part is the thermal state
    };

    explicit SimulatedMachine(const Clock& clock, Scenario scenario = Scenario::cycle);
    SimulatedMachine(const SimulatedMachine&) = delete;
    SimulatedMachine& operator=(const SimulatedMachine&) = delete;

    static std::string brand() { return "Apple M2 Pro"; }
    static std::string machineName() { return "MacBook Pro"; }
    // 0 nominal, 1 fair, 2 serious, 3 critical, as of the latest model step. Safe from any thread.
    int thermalState() const { return thermalState_.load(std::memory_order_relaxed); }

    // Brings the model up to the clock's time, one fixed step per elapsed second. Reads do this
    // themselves; tests call it to look at the state.
    void update();
    const State& state() const { return state_; }

    // The load the cycle asks for at a moment, before throttling.
    static double cpuDemandAt(double seconds);
    static double gpuDemandAt(double seconds);

    std::uint32_t keyCount() override { return table_->keyCount(); }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override {
        return table_->keyAtIndex(index);
    }
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) override { return table_->keyInfo(key); }
    std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) override;

private:
    enum Zone {
        performance,
        efficiency,
        hotspot,
        gpu,
        memory,
        storage,
        battery,
        skin,
        airflow,
        wireless,
        powerStage,
        board,
        zoneCount
    };

    void step();
    std::vector<SmcKeyTable::Entry> keys();
    double zone(Zone z) const { return zones_[z]; }

    const Clock& clock_;
    Scenario scenario_;
    MonotonicTime start_;
    std::int64_t steps_ = 0;
    State state_;
    std::array<double, zoneCount> zones_{};
    std::array<double, 2> fanTarget_{};
    std::atomic<int> thermalState_{0};
    int failingKeyReadsSoFar_ = 0;
    std::unique_ptr<SmcKeyTable> table_;
};

}  // namespace kestrune
