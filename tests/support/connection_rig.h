#pragma once
// A real connection monitor over fake ports that run only when the test says so, on a manual clock:
// `probe()` reports a link and completes the measurement it starts, each request answering as
// `session` is scripted. The base of the rigs that also hold a sensor store.
#include <memory>

#include "core/connection/connection_monitor.h"
#include "fakes/connection_fakes.h"
#include "fakes/manual_clock.h"
#include "support/fake_dispatch.h"

namespace kestrune::test {

struct ConnectionRig {
    ConnectionRig()
        : monitor(std::make_unique<ConnectionMonitor>(ConnectionMonitor::Ports{
              dispatch, path, session, runLoop, tasks, clock, "https://probe.invalid/cdn-cgi/trace"})) {}

    void probe(NetworkPath link = wifiPath) {
        path.deliver(link);
        dispatch.runUntilIdle();
        tasks.runAll();
        dispatch.runUntilIdle();
    }

    ManualClock clock;
    FakeDispatch dispatch{clock};
    FakePathMonitor path;
    ScriptedSession session{clock};
    ManualRunLoop runLoop;
    HeldBackgroundTasks tasks;
    std::unique_ptr<ConnectionMonitor> monitor;
};

}  // namespace kestrune::test
