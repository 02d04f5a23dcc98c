#include "platform/simulated/simulated_machine.h"
#include "core/smc/smc_sensors.h"

#include <gtest/gtest.h>

#include <set>

#include "core/model/sensor.h"
#include "core/sampling/sampler.h"
#include "core/smc/smc.h"
#include "fakes/manual_clock.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"

namespace kestrune {
namespace {

using test::ManualClock;
using namespace std::chrono_literals;

// The simulated machine behind the stand-in service, as the application runs it under --simulate.
struct SimulatedRig {
    SimulatedRig() { iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine)); }

    // Comes before the machine, which is built from it: members are initialised in declaration
    // order.
    ManualClock clock;
    std::shared_ptr<SimulatedMachine> machine = std::make_shared<SimulatedMachine>(clock);
    StandInIOKit iokit;
};

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(SimulatedMachine, ThroughTheStandInServiceAndSamplerHostileKeysBehave) {
    SimulatedRig rig;
    SmcSensors controller(rig.iokit);
    Sampler sampler(controller);
    SampleResult first = sampler.sample();
    // A copy of the list as it stands after the first sample, so the later check for the dropped
    // key has to ask the sampler again.
    const auto keys = sampler.keys();

    EXPECT_FALSE(first.error);
    EXPECT_GE(keys.size(), 50u);
    std::set<std::string_view> groups;
    // Collecting the distinct groups and comparing their number with allCases shows that each
    // group has at least one key.
    for (const auto& key : keys) groups.insert(SensorGroup::of(key).rawValue());
    EXPECT_EQ(groups.size(), SensorGroup::allCases().size());
    EXPECT_TRUE(contains(keys, "TCMz"));
    EXPECT_EQ(first.fans.size(), 2u);
    EXPECT_TRUE(first.systemPower);

    // Never discovered: an integer T-key and a lower-case t-key.
    EXPECT_FALSE(contains(keys, "TZ0S"));
    EXPECT_FALSE(contains(keys, "tCP0"));
    // Implausible values are left out of the sample but the keys stay.
    for (const char* key : {"Ts2S", "TB3T", "TPSP"}) {
        EXPECT_TRUE(contains(keys, key)) << key;
        EXPECT_FALSE(first.readings().contains(key)) << key;
    }
    // A low value is not dropped merely for being low: 2.5 stays in the sample.
    EXPECT_EQ(first.readings().at("TaLT"), 2.5);

    // The key that stops answering is read while it answers, then dropped for good.
    for (int i = 1; i < SimulatedMachine::failingKeyReads; ++i) {
        // The count starts at 1 because the first sample has already been taken; the sample after
        // the loop is the one that finds the key silent.
        rig.clock.advance(2s);
        EXPECT_TRUE(sampler.sample().readings().contains(SimulatedMachine::failingKey));
    }
    rig.clock.advance(2s);
    EXPECT_FALSE(sampler.sample().readings().contains(SimulatedMachine::failingKey));
    EXPECT_FALSE(contains(sampler.keys(), SimulatedMachine::failingKey));

    // Steady state: one exchange per key, PSTR, FNum, and three per fan.
    rig.clock.advance(2s);
    // The exchange counter is cumulative, so the cost of one sample is the difference around it.
    std::uint64_t before = rig.iokit.exchangeCount();
    SampleResult steady = sampler.sample();
    // With 60 keys and two fans this comes to 60 + 2 + 3 * 2 = 68 exchanges.
    EXPECT_EQ(rig.iokit.exchangeCount() - before, sampler.keys().size() + 2 + 3 * steady.fans.size());
    EXPECT_EQ(sampler.keys().size(), 60u);
    EXPECT_FALSE(steady.readings().contains(SimulatedMachine::failingKey));
}

// What the client reads from the machine at a given number of seconds since it was made.
struct Reading {
    double hotspot, cpu, gpu, fan0, fan1, power;
    int thermalState;
};

class ThermalModel : public ::testing::Test {
protected:
    // Takes an absolute time and advances the clock by the difference from the last call: at(10)
    // then at(25) moves it 15 seconds. Calls within a test must therefore go forward in time. The
    // thermal state comes from the machine itself, the other values through the client.
    Reading at(double seconds) {
        rig.clock.advance(std::chrono::duration<double>(seconds - elapsed));
        elapsed = seconds;
        // Opened on the first call and then reused. If open yields anything but a client, std::get
        // throws and the test fails.
        if (!smc) smc = std::move(std::get<std::unique_ptr<SMC>>(SMC::open(rig.iokit)));
        auto fans = smc->fans();
        return Reading{*smc->read("TCMz"), *smc->read("Tp01"), *smc->read("Tg05"),         fans.at(0).rpm,
                       fans.at(1).rpm,     *smc->read("PSTR"), rig.machine->thermalState()};
    }

    SimulatedRig rig;
    // Declared after the rig so that it is destroyed first, while the service it was opened on
    // still exists.
    std::unique_ptr<SMC> smc;
    double elapsed = 0;
};

TEST_F(ThermalModel, ABurstRaisesTemperaturesFansAndPowerWhichFallBackAfter) {
    using Cycle = SimulatedMachine::Cycle;
    Reading idle = at(Cycle::burstStart - 1);
    // Read one second before the burst ends, when the load has had nearly its whole length to act.
    Reading burst = at(Cycle::burstEnd - 1);
    EXPECT_GT(burst.hotspot, idle.hotspot + 20);
    EXPECT_GT(burst.cpu, idle.cpu + 20);
    EXPECT_GT(burst.gpu, idle.gpu + 5);
    EXPECT_GT(burst.fan0, idle.fan0 + 1000);
    EXPECT_GT(burst.power, idle.power + 20);
    Reading after = at(Cycle::burstEnd + 50);
    // Compared with the burst and not with idle, since fifty seconds need not bring the machine
    // all the way back.
    EXPECT_LT(after.hotspot, burst.hotspot - 15);
    EXPECT_LT(after.fan0, burst.fan0);
    EXPECT_LT(after.power, burst.power - 15);
    EXPECT_LT(std::max({idle.hotspot, burst.hotspot, after.hotspot}), 130);
}

TEST_F(ThermalModel, RunningHotRaisesTheThermalStateWhichFallsBackWhenTheLoadEnds) {
    using Cycle = SimulatedMachine::Cycle;
    EXPECT_EQ(at(Cycle::heavyStart).thermalState, 0);
    Reading hot = at(Cycle::heavyEnd - 1);
    EXPECT_GT(hot.thermalState, 0);
    EXPECT_GT(hot.fan0, 5000);
    EXPECT_GT(hot.fan1, 5000);
    // The last second before gpuStart, which gives the longest cooling time ahead of that point.
    Reading cooled = at(Cycle::gpuStart - 1);
    EXPECT_EQ(cooled.thermalState, 0);
    EXPECT_LT(cooled.hotspot, hot.hotspot - 25);
}

// Both machines cover 300 seconds, one in 150 updates of 2 seconds and the other in a single
// update. Heat and fan speeds are compared for exact equality, so the model's steps must not
// depend on how often update is called.
TEST(SimulatedMachineClock, TheModelDependsOnTimeAloneAndSurvivesLongJumps) {
    ManualClock sampledClock, quietClock;
    SimulatedMachine sampled(sampledClock), quiet(quietClock);
    for (int i = 0; i < 150; ++i) {
        sampledClock.advance(2s);
        sampled.update();
    }
    quietClock.advance(300s);
    quiet.update();
    EXPECT_EQ(sampled.state().seconds, 300);
    EXPECT_EQ(sampled.state().performanceHeat, quiet.state().performanceHeat);
    EXPECT_EQ(sampled.state().fanRPM, quiet.state().fanRPM);
    EXPECT_EQ(sampled.thermalState(), quiet.thermalState());

    quietClock.advance(std::chrono::hours(24 * 365));  // a long suspend: not replayed second by second
    quiet.update();
    // The model's time still counts the whole jump: 300 + 31,536,000 = 31,536,300 seconds.
    EXPECT_EQ(quiet.state().seconds, 300 + 24 * 365 * 3600.0);
}

}  // namespace
}  // namespace kestrune
