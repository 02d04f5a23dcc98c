#pragma once
// Feeds the alert rules with what the store and the connection monitor publish, on the main thread,
// and hands every alert they raise to the notifier.
#include <vector>

#include "core/alerts/alert_rules.h"
#include "core/model/subscription.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/notifier.h"

namespace kestrune {

class ConnectionMonitor;
class SensorStore;

class AlertMonitor {
public:
    // Every reference must outlive the monitor.
    AlertMonitor(Dispatch& dispatch, Clock& clock, Notifier& notifier, AlertOptions options = {});
    AlertMonitor(const AlertMonitor&) = delete;
    AlertMonitor& operator=(const AlertMonitor&) = delete;

    // Each new sample of `store` and each new reading of `monitor`, once applied. Both must outlive
    // the alert monitor.
    void follow(SensorStore& store);
    void follow(ConnectionMonitor& monitor);

    void setOptions(const AlertOptions& options) { rules_.setOptions(options); }
    const AlertOptions& options() const { return rules_.options(); }

private:
    void send(const std::vector<Alert>& alerts);

    Dispatch& dispatch_;
    Clock& clock_;
    Notifier& notifier_;
    AlertRules rules_;
    Date lastSample_ = Date::distantPast();
    std::vector<Subscription> subscriptions_;  // last, so they end first
};

}  // namespace kestrune
