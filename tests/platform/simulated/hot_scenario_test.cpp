// The simulated machine running hot, as the alert tests rely on it: the CPU average and hotspot hot
// from the first sample on, throttling (serious, never critical) within seconds, the GPU, SSD and
// battery never hot, and the second fan stopped while the first turns.
#include <gtest/gtest.h>

#include "platform/simulated/simulated_machine.h"
#include "support/dashboard_rig.h"

namespace kestrune {
namespace {

TEST(HotScenarioTest, HotFromTheStartThrottlingWithAFailedFan) {
    std::shared_ptr<SimulatedMachine> machine;
    test::DashboardRig rig([&machine](const Clock& clock) {
        machine = std::make_shared<SimulatedMachine>(clock, SimulatedMachine::Scenario::hot);
        return machine;
    });
    std::optional<int> seriousAt;
    for (int i = 0; i < 300; ++i) {  // ten minutes
        rig.sample();
        const Snapshot& now = rig.store->current();
        const int second = 2 * i;
        SCOPED_TRACE(second);
        EXPECT_GE(now.cpu.value_or(0), 91);
        EXPECT_GE(now.cpuHotspot.value_or(0), 92);
        EXPECT_LT(now.gpu.value_or(100), 89);
        EXPECT_LT(now.ssd.value_or(100), 69);
        EXPECT_LT(now.battery.value_or(100), 39);
        ASSERT_EQ(rig.store->fans().size(), 2u);
        EXPECT_GT(rig.store->fans()[0].rpm, 1000);
        EXPECT_EQ(rig.store->fans()[1].rpm, 0);
        EXPECT_LT(machine->thermalState(), 3);
        if (!seriousAt && machine->thermalState() == 2) seriousAt = second;
    }
    ASSERT_TRUE(seriousAt.has_value());
    EXPECT_LE(*seriousAt, 6);
}

}  // namespace
}  // namespace kestrune
