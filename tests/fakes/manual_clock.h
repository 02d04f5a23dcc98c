#pragma once
// A clock that moves only when the test says so.
#include <chrono>

#include "core/ports/clock.h"

namespace kestrune::test {

class ManualClock : public Clock {
public:
    Date now() const override { return date; }
    MonotonicTime uptime() const override { return monotonic; }
    void advance(std::chrono::duration<double> d) {
        monotonic += std::chrono::duration_cast<MonotonicTime::duration>(d);
        date.secondsSinceReferenceDate += d.count();
    }

    Date date{700000000};
    MonotonicTime monotonic{};
};

}  // namespace kestrune::test
