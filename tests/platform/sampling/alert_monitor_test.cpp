// The alert rules following the real store and connection monitor: the simulated machine running hot
// raises each alert once, a change of pins raises nothing, and the connection's alerts follow the
// monitor's readings. Runs in the sanitizer builds.
#include "core/alerts/alert_monitor.h"

#include <gtest/gtest.h>

#include "platform/simulated/simulated_machine.h"
#include "support/dashboard_rig.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

class RecordingNotifier : public Notifier {
public:
    void notify(const Alert& alert) override { sent.push_back(alert); }
    std::vector<std::string> conditions() const {
        std::vector<std::string> out;
        for (const auto& a : sent) out.push_back(a.condition);
        return out;
    }
    std::vector<Alert> sent;
};

TEST(AlertMonitorTest, FollowsTheStoreAndTheMonitor) {
    test::DashboardRig rig([](const Clock& clock) {
        return std::make_shared<SimulatedMachine>(clock, SimulatedMachine::Scenario::hot);
    });
    RecordingNotifier notifier;
    AlertMonitor alerts(rig.dispatch, rig.clock, notifier);
    alerts.follow(*rig.store);
    alerts.follow(*rig.monitor);

    rig.sample();
    rig.sample();
    rig.store->setPinned("Tp01", true);  // a notice without a new sample
    rig.dispatch.runUntilIdle();
    EXPECT_TRUE(notifier.sent.empty());
    rig.sample();
    EXPECT_EQ(notifier.conditions(), (std::vector<std::string>{"hot.cpu", "hot.cpuHotspot", "fan.1"}));
    for (int i = 0; i < 10; ++i) rig.sample();
    EXPECT_EQ(notifier.sent.size(), 3u);

    notifier.sent.clear();
    rig.probe(test::wifiPath);
    rig.clock.advance(30s);
    rig.probe(test::offlinePath);
    rig.clock.advance(30s);
    rig.monitor->probe();
    rig.tasks.runAll();
    rig.dispatch.runUntilIdle();
    ASSERT_EQ(notifier.conditions(), std::vector<std::string>{"connection"});
    EXPECT_EQ(notifier.sent[0].summary, "Offline");
    rig.clock.advance(45s);
    rig.probe(test::wiredPath);
    ASSERT_EQ(notifier.sent.size(), 2u);
    EXPECT_EQ(notifier.sent[1].summary, "Back online after 1 min 15 s");  // from the first offline reading

    // Switched off, then the monitor goes before the store: nothing is left observing either.
    alerts.setOptions({.enabled = false});
    for (int i = 0; i < 3; ++i) rig.sample();
    EXPECT_EQ(notifier.sent.size(), 2u);
}

}  // namespace
}  // namespace kestrune
