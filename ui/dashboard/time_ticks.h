#pragma once
// Where a time axis puts its labels and what they say, as people read a clock: ticks on round times
// (every 2 minutes across ten minutes, every few seconds only while the span is that short), each label
// different from its neighbours, in the locale's own 12- or 24-hour form, with seconds only where the
// step needs them.
#include <QLocale>
#include <QString>
#include <vector>

namespace kestrune {

struct TimeTick {
    double msecs = 0;  // since 1970, as the chart's x values count
    QString label;

    friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// A range widened to whole steps, and how many ticks an axis that splits it evenly then has.
struct SteppedSpan {
    double first = 0, last = 0;  // milliseconds since 1970
    int ticks = 0;               // both ends included

    friend bool operator==(const SteppedSpan&, const SteppedSpan&) = default;
};

struct TimeTicks {
    // The steps a tick may be apart, shortest first, in seconds.
    static constexpr int steps[] = {1,   2,   5,   10,   15,   30,   60,    120,
                                    300, 600, 900, 1800, 3600, 7200, 10800, 21600};

    // The ticks within [first, last] (milliseconds since 1970), at most `maxTicks` of them, on the
    // shortest step that keeps to that, counted in the local time `utcOffset` seconds ahead of UTC.
    static std::vector<TimeTick> make(double first, double last, const QLocale& locale, int utcOffset,
                                      int maxTicks = 6);
    // The same in the system's own time zone, as it is at `first`.
    static std::vector<TimeTick> inLocalTime(double first, double last, const QLocale& locale = QLocale(),
                                             int maxTicks = 6);
    // An axis that splits its range evenly puts its ticks on round times only if the range starts on
    // one: [first, last] widened out to whole `stepSeconds` (a divisor of a day, or whole days),
    // counted in the local time `utcOffset` seconds ahead of UTC.
    static SteppedSpan widened(double first, double last, long long stepSeconds, int utcOffset);
    // The locale's short time form with seconds (`withSeconds`) or without: "h:mm AP", "HH:mm:ss".
    static QString format(const QLocale& locale, bool withSeconds);
};

}  // namespace kestrune
