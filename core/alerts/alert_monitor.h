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

    // New thresholds change which samples the store followed must bring at once, so it is told again.
    void setOptions(const AlertOptions& options);
    const AlertOptions& options() const { return rules_.options(); }
    // The user's limits on single sensors; the store followed is told at once which samples they make
    // urgent.
    void setLimits(const SensorLimits& limits);

private:
    void send(const std::vector<Alert>& alerts);
    void heed();

    Dispatch& dispatch_;
    Clock& clock_;
    Notifier& notifier_;
    AlertRules rules_;
    Date lastSample_ = Date::distantPast();
    SensorStore* store_ = nullptr;             // the one followed, if any
    std::vector<Subscription> subscriptions_;  // last, so they end first
};

}  // namespace kestrune
