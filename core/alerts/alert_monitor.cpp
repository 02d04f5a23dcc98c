#include "core/alerts/alert_monitor.h"

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

AlertMonitor::AlertMonitor(Dispatch& dispatch, Clock& clock, Notifier& notifier, AlertOptions options)
    : dispatch_(dispatch), clock_(clock), notifier_(notifier), rules_(options) {}

AlertMonitor::~AlertMonitor() {
    lifetime_.end();
    for (auto& undo : unfollow_) undo();
}

void AlertMonitor::follow(SensorStore& store) {
    // The store tells before it changes; what changed is read once the change is done.
    auto token = store.observe([this, &store] {
        dispatch_.asyncMain(lifetime_.watch().guard([this, &store] {
            const Snapshot& current = store.current();
            // Pins and hidden sensors change no reading; a wall clock set back still brings new ones.
            if (current.date == lastSample_) return;
            lastSample_ = current.date;
            send(rules_.sample(current, store.thermalState(), store.fans(), clock_.uptime()));
        }));
    });
    unfollow_.push_back([&store, token] { store.unobserve(token); });
}

void AlertMonitor::follow(ConnectionMonitor& monitor) {
    auto token = monitor.observe([this, &monitor] {
        dispatch_.asyncMain(lifetime_.watch().guard([this, &monitor] {
            // The monitor tells only when a new reading replaces the last, and starts the next probe only
            // after that, so each notice is one reading.
            if (const auto& reading = monitor.reading()) send(rules_.reading(*reading));
        }));
    });
    unfollow_.push_back([&monitor, token] { monitor.unobserve(token); });
}

void AlertMonitor::send(const std::vector<Alert>& alerts) {
    for (const Alert& alert : alerts) notifier_.notify(alert);
}

}  // namespace kestrune
