// The alert rules following the real store and connection monitor over fake ports: a machine running
// hot raises each alert once, a change of pins raises nothing, and the connection's alerts follow the
// monitor's readings. Runs in the sanitizer builds.
#include "core/alerts/alert_monitor.h"
#include "core/smc/smc_sensors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/sampling/sensor_store.h"
#include "fakes/fake_iokit.h"
#include "support/connection_rig.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::FakeIOKit;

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

class NominalMachine : public SystemInfo {
public:
    int sysctlByName(const std::string&, void*, std::size_t*) override { return -1; }
    ThermalState thermalState() override { return ThermalState::nominal; }
    std::string machineName() override { return "MacBook Pro"; }
};

// A machine running hot with its second fan stopped, beside the connection, on fake ports that run
// only when the test says so.
struct HotRig : test::ConnectionRig {
    HotRig() {
        iokit.add("#KEY", "ui32", {0, 0, 0, 4});
        iokit.add("Tp01", "flt", FakeIOKit::flt(95.0f));
        iokit.add("Tp05", "flt", FakeIOKit::flt(97.0f));
        iokit.add("FNum", "ui8", {2});
        iokit.add("F0Ac", "flt", FakeIOKit::flt(4000.0f));
        iokit.add("F1Ac", "flt", FakeIOKit::flt(0.0f));
        iokit.add("F1Mn", "flt", FakeIOKit::flt(1200.0f));  // a fan, not an empty header
        store =
            std::make_unique<SensorStore>(SensorStore::Ports{controller, dispatch, clock, machine, defaults});
    }
    ~HotRig() {
        monitor.reset();
        store.reset();
    }
    // Takes one sample and applies it; the first is due at once, later ones every 2 seconds.
    void sample() {
        dispatch.advance(started ? 2s : 0s);
        started = true;
    }

    FakeIOKit iokit;
    SmcSensors controller{iokit};
    NominalMachine machine;
    test::MemoryUserDefaults defaults;
    std::unique_ptr<SensorStore> store;
    bool started = false;
};

TEST(AlertMonitorTest, FollowsTheStoreAndTheMonitor) {
    HotRig rig;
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

    // Switched off: nothing more, however long it stays hot.
    alerts.setOptions({.enabled = false});
    for (int i = 0; i < 3; ++i) rig.sample();
    EXPECT_EQ(notifier.sent.size(), 2u);
}

// One CPU sensor at 60 °C, under every summary's limit: a sample the rules cannot act on waits on the
// sampling queue, unless the user's own limit is passed.
struct CalmRig : test::ConnectionRig {
    CalmRig() {
        iokit.add("#KEY", "ui32", {0, 0, 0, 2});
        iokit.add("Tp01", "flt", FakeIOKit::flt(60.0f));
        iokit.add("FNum", "ui8", {0});
        store =
            std::make_unique<SensorStore>(SensorStore::Ports{controller, dispatch, clock, machine, defaults});
    }
    ~CalmRig() {
        monitor.reset();
        store.reset();
    }
    // Takes one sample; true when the main thread heard of it at once.
    bool sampleHeard() {
        dispatch.advance(started ? 2s : 0s);
        started = true;
        return store->current().date == clock.now();
    }

    FakeIOKit iokit;
    SmcSensors controller{iokit};
    NominalMachine machine;
    test::MemoryUserDefaults defaults;
    std::unique_ptr<SensorStore> store;
    bool started = false;
};

TEST(AlertMonitorTest, ASensorPastTheUsersLimitReachesTheRulesAtOnce) {
    CalmRig rig;
    RecordingNotifier notifier;
    AlertMonitor alerts(rig.dispatch, rig.clock, notifier);
    alerts.follow(*rig.store);
    EXPECT_TRUE(rig.sampleHeard());  // the first is always told
    EXPECT_FALSE(rig.sampleHeard());

    // The sample that waited is handed over with the new limit, and counts as the first past it.
    alerts.setLimits({{"Tp01", {55}}});
    EXPECT_TRUE(rig.sampleHeard());
    EXPECT_TRUE(notifier.sent.empty());
    EXPECT_TRUE(rig.sampleHeard());
    ASSERT_EQ(notifier.conditions(), std::vector<std::string>{"sensor.Tp01"});

    // Above the reading again: calm samples wait once more.
    alerts.setLimits({{"Tp01", {65}}});
    EXPECT_FALSE(rig.sampleHeard());
    alerts.setLimits({});
    EXPECT_FALSE(rig.sampleHeard());
    EXPECT_EQ(notifier.sent.size(), 1u);
}

}  // namespace
}  // namespace kestrune
