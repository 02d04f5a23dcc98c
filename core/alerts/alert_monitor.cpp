#include "core/alerts/alert_monitor.h"

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

AlertMonitor::AlertMonitor(Dispatch& dispatch, Clock& clock, Notifier& notifier, AlertOptions options)
    : dispatch_(dispatch), clock_(clock), notifier_(notifier), rules_(options) {}

void AlertMonitor::follow(SensorStore& store) {
    subscriptions_.emplace_back(store, dispatch_, [this, &store] {
        const Snapshot& current = store.current();
        // Pins and hidden sensors change no reading; a wall clock set back still brings new ones.
        if (current.date == lastSample_) return;
        lastSample_ = current.date;
        // Timed by when the sample was taken: one the store held back arrives later than that.
        send(rules_.sample(current, store.thermalState(), store.fans(), store.sensors(), store.sampledAt()));
    });
    store_ = &store;
    heed();
}

void AlertMonitor::setOptions(const AlertOptions& options) {
    const bool newHeat = !(options.heat == rules_.options().heat);
    rules_.setOptions(options);
    if (store_ && newHeat) heed();
}

void AlertMonitor::setLimits(const SensorLimits& limits) {
    rules_.setLimits(limits);
    if (store_) heed();
}

// A sample any rule could act on comes at once; the rest only re-arm the rules, which their own
// times take care of. The test runs on the sampling queue, so it holds its own copy of the limits and
// thresholds.
void AlertMonitor::heed() {
    store_->heed("alerts", [limits = rules_.limits(), heat = rules_.options().heat](const SensorState&,
                                                                                    const SensorState& next) {
        return AlertRules::inPlay(next.current, next.thermalState, next.fans, heat) ||
               AlertRules::inPlay(limits, next.sensors, next.fans);
    });
}

void AlertMonitor::follow(ConnectionMonitor& monitor) {
    subscriptions_.emplace_back(monitor, dispatch_, [this, &monitor] {
        // The monitor tells only when a new reading replaces the last, and starts the next probe only
        // after that, so each notice is one reading.
        if (const auto& reading = monitor.reading()) send(rules_.reading(*reading));
    });
}

void AlertMonitor::send(const std::vector<Alert>& alerts) {
    for (const Alert& alert : alerts) notifier_.notify(alert);
}

}  // namespace kestrune
