#include "core/connection/connection_monitor.h"

#include <chrono>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

constexpr int requestsPerProbe = 5;
constexpr auto probeInterval = std::chrono::seconds(30);
constexpr auto probeTolerance = std::chrono::seconds(5);

// One timed request: the whole round trip in milliseconds, set-up and body included, or absent when it
// got no acceptable reply.
std::optional<double> timedRequest(HttpSession& session, Clock& clock, const std::string& url) {
    const auto start = clock.uptime();
    const HttpOutcome outcome = session.get(url);
    if (outcome.kind != HttpOutcome::Kind::http || outcome.statusCode < 1 || outcome.statusCode > 399)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(clock.uptime() - start).count();
}

}  // namespace

ConnectionMonitor::ConnectionMonitor(Ports ports)
    : pathMonitor_(ports.pathMonitor),
      session_(ports.session),
      dispatch_(ports.dispatch),
      backgroundTasks_(ports.backgroundTasks),
      clock_(ports.clock),
      pingURL_(std::move(ports.pingURL)) {
    const Lifetime::Watch watch = lifetime_.watch();

    // Runs on the path monitor's watcher thread: it reads no field that changes, only hands the name
    // to the main thread. The destructor cancels the path monitor before the dispatch can go.
    pathMonitor_.setUpdateHandler([this, watch](const NetworkPath& path) {
        dispatch_.asyncMain(watch.guard([this, name = linkName(path)] { linkChanged(name); }));
    });
    pathMonitor_.start();

    timer_ = ports.runLoop.scheduleRepeating(probeInterval, probeTolerance, watch.guard([this] { probe(); }));
}

ConnectionMonitor::~ConnectionMonitor() {
    lifetime_.end();
    if (timer_) timer_->invalidate();
    pathMonitor_.cancel();  // joins: no handler call is left running
}

std::string ConnectionMonitor::linkName(const NetworkPath& path) {
    if (!path.satisfied) return std::string(LinkName::offline);
    if (path.usesWifi) return std::string(LinkName::wifi);
    if (path.usesWiredEthernet) return std::string(LinkName::wired);
    return std::string(LinkName::other);
}

void ConnectionMonitor::linkChanged(const std::string& name) {
    const bool changed = name != link_;
    link_ = name;
    if (changed) probe();
}

void ConnectionMonitor::probe() {
    // Dropped, not queued: the next tick or link change will measure again.
    if (running_) return;
    running_ = true;

    // The task reads only what it captures here, so a link change while it runs does not reach it. The
    // adapters it uses outlive every probe thread (see Ports).
    backgroundTasks_.run([link = link_, url = pingURL_, &session = session_, &clock = clock_,
                          &dispatch = dispatch_, watch = lifetime_.watch(), self = this] {
        std::vector<std::optional<double>> times;
        if (link != LinkName::offline) {
            // Strictly one after another: the later requests measure the connection the first one set up.
            for (int i = 0; i < requestsPerProbe; ++i) times.push_back(timedRequest(session, clock, url));
        }
        ConnectionReading reading{link, ProbeStats::from(times), clock.now()};
        dispatch.asyncMain(watch.guard(
            [self, reading = std::move(reading)]() mutable { self->publish(std::move(reading)); }));
    });
}

void ConnectionMonitor::publish(ConnectionReading reading) {
    notifyWillChange();
    reading_ = std::move(reading);
    running_ = false;
}

}  // namespace kestrune
