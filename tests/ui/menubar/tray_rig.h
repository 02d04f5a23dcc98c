#pragma once
// The ports of the whole front end, faked so that nothing runs until the test says so: the simulated
// machine behind the stand-in AppleSMC service (or no service at all), a fake dispatch on a manual clock,
// and connection ports whose probe completes when the test runs it. `sample()` takes and applies one
// sample; `probe()` finishes one connection measurement.
#include <chrono>
#include <memory>

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"
#include "fakes/connection_fakes.h"
#include "platform/iokit/apple_smc_service.h"
#include "platform/iokit/stand_in_iokit.h"
#include "platform/simulated/simulated_machine.h"
#include "platform/simulated/simulated_system_info.h"
#include "support/fake_dispatch.h"
#include "support/memory_user_defaults.h"

namespace kestrune::test {

struct TrayRig {
    explicit TrayRig(bool withSensors = true) {
        if (withSensors) iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(machine));
    }

    SensorStore::Ports storePorts() { return {iokit, dispatch, clock, systemInfo, defaults}; }
    ConnectionMonitor::Ports connectionPorts() {
        return {dispatch, path, session, runLoop, tasks, clock, "https://probe.invalid/cdn-cgi/trace"};
    }

    // The first sample is due at once, later ones every 2 seconds.
    void sample() {
        dispatch.advance(sampled_ ? std::chrono::seconds(2) : std::chrono::seconds(0));
        sampled_ = true;
    }
    // Reports a Wi-Fi link and completes the probe it starts.
    void probe() {
        path.deliver(fakes::wifiPath);
        dispatch.runUntilIdle();
        tasks.runAll();
        dispatch.runUntilIdle();
    }

    fakes::ManualClock clock;
    FakeDispatch dispatch{clock};
    StandInIOKit iokit;
    std::shared_ptr<SimulatedMachine> machine = std::make_shared<SimulatedMachine>(clock);
    SimulatedSystemInfo systemInfo{*machine};
    MemoryUserDefaults defaults;
    fakes::FakePathMonitor path;
    fakes::ScriptedSession session{clock};
    fakes::ManualRunLoop runLoop;
    fakes::HeldBackgroundTasks tasks;

private:
    bool sampled_ = false;
};

// The rig's ports with one store and one monitor on them, as the shell would make them.
struct ModelRig : TrayRig {
    using TrayRig::TrayRig;
    ~ModelRig() {
        connection.reset();
        store.reset();
    }
    std::unique_ptr<SensorStore> store = std::make_unique<SensorStore>(storePorts());
    std::unique_ptr<ConnectionMonitor> connection = std::make_unique<ConnectionMonitor>(connectionPorts());
};

}  // namespace kestrune::test
