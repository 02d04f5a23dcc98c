#include "platform/simulated/simulated_machine.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

using Entry = SmcKeyTable::Entry;

constexpr double ambient = 24.0;
constexpr double fanMin = 1200;
constexpr std::array<double, 2> fanMax{5700, 6150};
// Clock jumps (a suspended machine) longer than this are not replayed step by step: the slowest lag
// has long settled by then, so only the last stretch is simulated.
constexpr std::int64_t maxReplaySteps = 1800;

// The share of the way from `from` to a constant `to` that a first-order lag covers in one second.
constexpr double lag(double seconds) {
    return 1.0 / (seconds + 0.5);
}

bool within(double t, double start, double end) {
    return t >= start && t < end;
}

// A temperature key: its zone's temperature plus a fixed offset, so sensors near one component move
// together but never read alike.
struct Sensor {
    const char* name;
    int zone;
    double offset;
    bool fixedPoint;  // served as "sp78" rather than "flt"
};

}  // namespace

double SimulatedMachine::cpuDemandAt(double seconds) {
    double t = std::fmod(seconds, Cycle::length);
    double base = 0.1;
    if (within(t, Cycle::burstStart, Cycle::burstEnd)) base = 0.9;
    if (within(t, 150, 155) || within(t, 170, 175) || within(t, 190, 195)) base = 0.65;  // short spikes
    if (within(t, Cycle::heavyStart, Cycle::heavyEnd)) base = 1.0;
    if (within(t, Cycle::gpuStart, Cycle::gpuEnd)) base = 0.2;
    double ripple = 0.04 * std::sin(0.9 * seconds) + 0.03 * std::sin(2.7 * seconds + 1.0);
    return std::clamp(base + ripple, 0.0, 1.0);
}

double SimulatedMachine::gpuDemandAt(double seconds) {
    double t = std::fmod(seconds, Cycle::length);
    if (within(t, Cycle::heavyStart, Cycle::heavyEnd)) return 0.85;
    if (within(t, Cycle::gpuStart, Cycle::gpuEnd)) return 0.6;
    if (within(t, Cycle::burstStart, Cycle::burstEnd)) return 0.3;
    return 0.05;
}

SimulatedMachine::SimulatedMachine(const Clock& clock, Scenario scenario)
    : clock_(clock), scenario_(scenario), start_(clock.uptime()) {
    state_.fanRPM = {fanMin, fanMin};
    state_.power = 6;
    fanTarget_ = {fanMin, fanMin};
    state_.cpuLoad = cpuDemandAt(0);
    state_.gpuLoad = gpuDemandAt(0);
    state_.performanceHeat = state_.efficiencyHeat = state_.cpuLoad;
    state_.gpuHeat = state_.chassisHeat = state_.gpuLoad;
    if (scenario_ == Scenario::hot) {
        state_.performanceHeat = state_.efficiencyHeat = state_.gpuHeat = 1.0;
        state_.chassisHeat = 0.5;
        state_.pressure = 1.9;  // serious within seconds
    }
    step();  // derive the zones from the idle start; time stays at 0
    steps_ = 0;
    state_.seconds = 0;
    table_ = std::make_unique<SmcKeyTable>(keys());
}

void SimulatedMachine::update() {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_.uptime() - start_).count();
    if (elapsed <= steps_) return;
    if (elapsed - steps_ > maxReplaySteps) steps_ = elapsed - maxReplaySteps;
    while (steps_ < elapsed) {
        ++steps_;
        step();
    }
}

void SimulatedMachine::step() {
    double t = static_cast<double>(steps_);
    State& s = state_;
    s.seconds = t;
    int level = thermalState();
    // Throttling: a machine under thermal pressure gives its cores less work.
    // Running hot, the load outruns the throttling: the machine stays hot, and stays serious.
    const bool hot = scenario_ == Scenario::hot;
    s.cpuLoad = hot ? 1.0 : cpuDemandAt(t) * (1.0 - 0.12 * level);
    s.gpuLoad = hot ? 0.85 : gpuDemandAt(t) * (1.0 - 0.08 * level);

    double fanShare = (s.fanRPM[0] - fanMin) / (fanMax[0] - fanMin);
    s.performanceHeat += (s.cpuLoad - s.performanceHeat) * lag(14);
    s.efficiencyHeat += (std::min(1.0, 0.3 + 0.7 * s.cpuLoad) - s.efficiencyHeat) * lag(25);
    s.gpuHeat += (s.gpuLoad - s.gpuHeat) * lag(20);
    double enclosure = 0.55 * s.performanceHeat + 0.45 * s.gpuHeat - 0.15 * fanShare;
    s.chassisHeat += (std::max(0.0, enclosure) - s.chassisHeat) * lag(150);
    s.power += (5.5 + 32 * s.cpuLoad + 26 * s.gpuLoad - s.power) * lag(1);

    zones_[performance] = ambient + 16 + 62 * s.performanceHeat - 3 * fanShare;
    zones_[efficiency] = ambient + 12 + 38 * s.efficiencyHeat - 2 * fanShare;
    zones_[hotspot] = zones_[performance] + 4 + 6 * s.performanceHeat;
    zones_[gpu] = ambient + 12 + 52 * s.gpuHeat - 2 * fanShare;
    zones_[memory] = ambient + 10 + 22 * s.performanceHeat + 8 * s.chassisHeat;
    zones_[storage] = ambient + 8 + 26 * s.chassisHeat;
    zones_[battery] = ambient + 4 + 12 * s.chassisHeat;
    zones_[skin] = ambient + 3 + 18 * s.chassisHeat;
    zones_[airflow] = ambient + 2 + 14 * s.chassisHeat + 6 * fanShare;
    zones_[wireless] = ambient + 11 + 10 * s.chassisHeat;
    zones_[powerStage] = ambient + 9 + 0.5 * s.power;
    zones_[board] = ambient + 7 + 20 * s.chassisHeat;

    // Fans wake above 55 C and reach their maximum at 95 C; the rear-right one also watches the GPU.
    double hottest = std::max(zones_[hotspot], zones_[gpu]);
    for (std::size_t f = 0; f < 2; ++f) {
        double heat = f == 0 ? zones_[hotspot] : hottest;
        double share = std::clamp((heat - 55) / 40, 0.0, 1.0);
        fanTarget_[f] = fanMin + (fanMax[f] - fanMin) * share;
        s.fanRPM[f] += (fanTarget_[f] - s.fanRPM[f]) * lag(5);
    }
    if (hot) s.fanRPM[1] = 0;  // failed

    // Heat stress builds while the hotspot stays above 92 C, the faster the hotter, and drains
    // below 85 C; the throttling above stops it around "serious" under a sustained load.
    if (zones_[hotspot] > 92) s.pressure += (zones_[hotspot] - 92) / 400;
    if (zones_[hotspot] < 85) s.pressure -= 1.0 / 30;
    s.pressure = std::clamp(s.pressure, 0.0, hot ? 2.5 : 3.5);
    thermalState_.store(std::min(3, static_cast<int>(s.pressure)), std::memory_order_relaxed);
}

std::optional<std::vector<std::uint8_t>> SimulatedMachine::readValue(std::uint32_t key) {
    update();
    return table_->readValue(key);
}

std::vector<SmcKeyTable::Entry> SimulatedMachine::keys() {
    static constexpr Sensor sensors[] = {
        // CPU: performance and efficiency clusters, die hotspot
        {"TC0P", performance, -2.0, true},
        {"TCMz", hotspot, 0.0, false},
        {"Te05", efficiency, 0.4, false},
        {"Te0L", efficiency, -0.6, false},
        {"Te0P", efficiency, 1.1, false},
        {"Te0S", efficiency, -1.3, false},
        {"Tp01", performance, 1.8, false},
        {"Tp05", performance, 0.9, false},
        {"Tp09", performance, -0.4, false},
        {"Tp0D", performance, 2.6, false},
        {"Tp0H", performance, -1.7, false},
        {"Tp0L", performance, 0.2, false},
        {"Tp0P", performance, 1.3, false},
        {"Tp0T", performance, -2.4, false},
        {"Tp0X", performance, 3.1, false},
        // GPU
        {"TG0P", gpu, -1.5, true},
        {"Tg05", gpu, 0.7, false},
        {"Tg0D", gpu, -0.3, false},
        {"Tg0L", gpu, 1.6, false},
        {"Tg0T", gpu, -1.1, false},
        {"Tg0X", gpu, 2.2, false},
        {"Tg0f", gpu, 0.1, false},
        {"Tg0j", gpu, -2.0, false},
        // memory
        {"TM0P", memory, -1.0, true},
        {"Tm02", memory, 0.5, false},
        {"Tm06", memory, 1.4, false},
        {"Tm08", memory, -0.8, false},
        {"Tm09", memory, 0.0, false},
        // storage
        {"TH0a", storage, 0.6, false},
        {"TH0b", storage, -0.4, false},
        {"TH0x", storage, 1.9, false},
        {"TN0P", storage, -2.2, true},
        // battery
        {"TB0T", battery, 0.3, true},
        {"TB1T", battery, -0.2, true},
        {"TB2T", battery, 0.8, true},
        // chassis and palm rest
        {"TS0P", skin, 1.2, true},
        {"Ts0P", skin, 2.1, false},
        {"Ts1P", skin, -0.9, false},
        {"Ts0S", skin, 0.4, false},
        {"Ts1S", skin, -1.6, false},
        // airflow and ambient
        {"TA0P", airflow, -1.8, true},
        {"Ta0P", airflow, 0.0, false},
        {"Ta1P", airflow, 1.5, false},
        {"TaLP", airflow, -0.7, false},
        {"TaRF", airflow, 2.4, false},
        // wireless
        {"TW0P", wireless, 0.0, false},
        // power delivery
        {"TD00", powerStage, -3.0, true},
        {"TD01", powerStage, 1.0, false},
        {"TPD0", powerStage, 0.5, false},
        {"TPD1", powerStage, 2.7, false},
        {"TPMP", powerStage, -1.4, false},
        {"TVA0", powerStage, -4.2, false},
        {"TVD0", powerStage, 3.6, false},
        // no group of their own
        {"TIOP", board, 0.8, false},
        {"TR0Z", board, -2.5, true},
        {"TRDX", board, 1.7, false},
    };

    std::vector<Entry> entries;
    for (const Sensor& s : sensors) {
        auto value = [this, zone = static_cast<Zone>(s.zone), offset = s.offset] {
            return zones_[zone] + offset;
        };
        entries.push_back(s.fixedPoint ? Entry::sp78(s.name, value) : Entry::flt(s.name, value));
    }

    // The hostile keys a real controller has.
    entries.push_back(Entry::ui8("TZ0S", [this] { return thermalState(); }));  // a T-key that is a flag
    entries.push_back(Entry::flt("tCP0", [this] { return zone(hotspot); }));   // lower-case t
    entries.push_back(Entry::flt("Ts2S", [] { return 0.0; }));                 // disconnected sensor
    entries.push_back(Entry::sp78("TB3T", [] { return -4.0; }));               // absent cell
    entries.push_back(Entry::flt("TaLT", [] { return 2.5; }));                 // implausibly cold
    entries.push_back(Entry::flt("TPSP", [] { return 150.0; }));               // implausibly hot
    entries.push_back(Entry::flt(failingKey, [this]() -> std::optional<double> {
        if (++failingKeyReadsSoFar_ > failingKeyReads) return std::nullopt;
        return zone(storage) + 3.0;
    }));

    // Fans.
    entries.push_back(Entry::ui8("FNum", [] { return 2; }));
    for (std::size_t f = 0; f < 2; ++f) {
        std::string p = "F" + std::to_string(f);
        entries.push_back(Entry::flt(p + "Ac", [this, f] { return state_.fanRPM[f]; }));
        entries.push_back(Entry::flt(p + "Mn", [] { return fanMin; }));
        entries.push_back(Entry::flt(p + "Mx", [f] { return fanMax[f]; }));
        entries.push_back(Entry::flt(p + "Tg", [this, f] { return fanTarget_[f]; }));
        entries.push_back(Entry::ui8(p + "Md", [] { return 0; }));  // automatic mode
    }

    // Power and the rest of what a controller holds.
    entries.push_back(Entry::flt("PSTR", [this] { return state_.power; }));
    entries.push_back(Entry::flt("PDTR", [this] { return state_.power + 1.5; }));  // adapter input
    entries.push_back(Entry::flt("VD0R", [] { return 20.1; }));
    entries.push_back(Entry::flt("ID0R", [this] { return (state_.power + 1.5) / 20.1; }));
    entries.push_back(Entry::flt("PPBR", [] { return 0.0; }));  // battery idle on the adapter
    entries.push_back(Entry::fp88("VP0R", [] { return 12.3; }));
    entries.push_back(Entry::ui8("BNum", [] { return 1; }));
    entries.push_back(Entry::ui16("B0AV", [] { return 12740; }));  // millivolts
    entries.push_back(Entry::ui16("B0FC", [] { return 6075; }));   // milliampere-hours
    entries.push_back(Entry::ui16("B0RM", [] { return 5420; }));
    entries.push_back(Entry{"B0AC", "si16", 2, [] { return std::vector<std::uint8_t>{0xFF, 0xF6}; }});
    entries.push_back(Entry::ui8("MSLD", [] { return 0; }));  // lid open
    entries.push_back(Entry::ui8("CHLC", [] { return 1; }));
    entries.push_back(Entry::text("RPlt", "ksim-m2p"));
    entries.push_back(Entry::text("REV ", std::string("\x02\x01\x0f\x00\x00\x10", 6)));
    // A controller lists its keys in code order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return smc_encode::code(a.name) < smc_encode::code(b.name);
    });
    return entries;
}

}  // namespace kestrune
