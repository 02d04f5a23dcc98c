#pragma once
// Time as the core sees it. The core never reads the system clock itself, so tests drive every timing
// rule with a manual clock.
#include <chrono>
#include <compare>

namespace kestrune {

// A moment as seconds since 2001-01-01 00:00:00 UTC (the reference date that chart point ids are
// written against). A double reaches back to the distant past without overflowing.
struct Date {
    double secondsSinceReferenceDate = 0;

    static constexpr double unixOffset = 978307200.0;  // 1970-01-01 to 2001-01-01, in seconds

    static constexpr Date distantPast() { return Date{-63114076800.0}; }  // 0001-01-01 00:00:00 UTC
    static constexpr Date fromUnixSeconds(double s) { return Date{s - unixOffset}; }
    constexpr double unixSeconds() const { return secondsSinceReferenceDate + unixOffset; }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

using MonotonicTime = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time, for the dates a user sees.
    virtual Date now() const = 0;
    // Monotonic time, for intervals (round-trip times, timers).
    virtual MonotonicTime uptime() const = 0;
};

}  // namespace kestrune
