#include "platform/export/metrics_follower.h"

#include "core/connection/connection_monitor.h"
#include "core/export/machine_report.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

MetricsFollower::MetricsFollower(Dispatch& dispatch, std::string machine, Sink sink)
    : dispatch_(dispatch), machine_(std::move(machine)), sink_(std::move(sink)) {}

void MetricsFollower::follow(SensorStore& store, ConnectionMonitor* monitor) {
    subscription_ = Subscription(store, dispatch_, [this, &store, monitor] {
        // Pinning a sensor also tells; only a new sample is worth new text.
        if (told_ && store.current().date == lastDate_) return;
        told_ = true;
        lastDate_ = store.current().date;
        MachineReport report = MachineReport::from(store, machine_);
        if (monitor) report.connection = monitor->reading();
        sink_(report.metrics());
    });
    // A scraper reads on its own schedule and expects each sample as it is taken.
    store.heed("metrics", [](const SensorState&, const SensorState&) { return true; });
}

}  // namespace kestrune
