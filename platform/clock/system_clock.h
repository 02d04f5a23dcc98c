#pragma once
// The machine's clocks: wall-clock time for the dates a user sees, the steady clock for intervals.
#include "core/ports/clock.h"

namespace kestrune {

class SystemClock : public Clock {
public:
    Date now() const override;
    MonotonicTime uptime() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace kestrune
