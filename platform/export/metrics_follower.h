#pragma once
// The current readings in the Prometheus text format, made anew on the main thread after each sample
// and handed to whatever serves them: the metrics file, the HTTP endpoint.
#include <functional>
#include <string>

#include "core/model/subscription.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"

namespace kestrune {

class SensorStore;
class ConnectionMonitor;

class MetricsFollower {
public:
    using Sink = std::function<void(std::string text)>;

    // Main thread. The dispatch and what it follows must outlive it.
    MetricsFollower(Dispatch& dispatch, std::string machine, Sink sink);
    MetricsFollower(const MetricsFollower&) = delete;
    MetricsFollower& operator=(const MetricsFollower&) = delete;

    // `monitor` may be none: the text then has no connection series.
    void follow(SensorStore& store, ConnectionMonitor* monitor);

private:
    Dispatch& dispatch_;
    std::string machine_;
    Sink sink_;
    bool told_ = false;  // with lastDate_
    Date lastDate_;
    Subscription subscription_;  // last, so it ends first
};

}  // namespace kestrune
