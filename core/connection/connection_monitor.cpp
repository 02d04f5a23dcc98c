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
      pingURL_(std::move(ports.pingURL)),
      self_(std::make_shared<ConnectionMonitor*>(this)) {
    std::weak_ptr<ConnectionMonitor*> weak = self_;

    // Runs on the path queue: it touches no field, only hands the name over.
    Dispatch& dispatch = dispatch_;
    pathMonitor_.setUpdateHandler([&dispatch, weak](const NetworkPath& path) {
        dispatch.asyncMain([weak, name = linkName(path)] {
            if (auto self = weak.lock()) (*self)->linkChanged(name);
        });
    });
    pathQueue_ = dispatch_.makeSerialQueue("kestrune.path", QualityOfService::standard);
    pathMonitor_.start(*pathQueue_);

    timer_ = ports.runLoop.scheduleRepeating(probeInterval, probeTolerance, [weak] {
        if (auto self = weak.lock()) (*self)->probe();
    });
}

ConnectionMonitor::~ConnectionMonitor() {
    if (timer_) timer_->invalidate();
    pathMonitor_.cancel();
    pathQueue_.reset();  // after cancel: no update can be queued on it any more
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

    // The task reads only what it captures here, so a link change while it runs does not reach it.
    std::weak_ptr<ConnectionMonitor*> weak = self_;
    backgroundTasks_.run(
        [link = link_, url = pingURL_, &session = session_, &clock = clock_, &dispatch = dispatch_, weak] {
            std::vector<std::optional<double>> times;
            if (link != LinkName::offline) {
                // Strictly one after another: the later requests measure the connection the first one set up.
                for (int i = 0; i < requestsPerProbe; ++i) times.push_back(timedRequest(session, clock, url));
            }
            ConnectionReading reading{link, ProbeStats::from(times), clock.now()};
            dispatch.asyncMain([weak, reading = std::move(reading)]() mutable {
                if (auto self = weak.lock()) (*self)->publish(std::move(reading));
            });
        });
}

void ConnectionMonitor::publish(ConnectionReading reading) {
    notifyWillChange();
    reading_ = std::move(reading);
    running_ = false;
}

}  // namespace kestrune
