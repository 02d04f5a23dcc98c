#pragma once
// The desktop's notification service, as the alerts need it. Sending never blocks and never fails
// loudly: where there is no service, nothing is shown.
#include "core/alerts/alert.h"

namespace kestrune {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Main thread. Shows the alert; one already shown for the same condition is replaced by it.
    virtual void notify(const Alert& alert) = 0;
};

}  // namespace kestrune
