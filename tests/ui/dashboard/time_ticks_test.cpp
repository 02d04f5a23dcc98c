// The time axis's ticks and labels: round times, every label different, the locale's own clock, with
// seconds only where the step is shorter than a minute. Once five labels read "12:49 AM", and in the C
// locale ticks fell at 00:42:13 and 00:43:46.
#include "ui/dashboard/time_ticks.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <set>

namespace kestrune {
namespace {

// Milliseconds since 1970 of 2026-12-18 `hours`:`minutes`:`seconds` at UTC offset `offset`.
double at(int hours, int minutes, double seconds, int offset = 0) {
    const QDateTime time(QDate(2026, 12, 18), QTime(hours, minutes), Qt::OffsetFromUTC, offset);
    return static_cast<double>(time.toMSecsSinceEpoch()) + seconds * 1000;
}

QStringList labels(const std::vector<TimeTick>& ticks) {
    QStringList out;
    for (const TimeTick& tick : ticks) out << tick.label;
    return out;
}

TEST(TimeTicks, RoundTicksInTheLocalesOwnClock) {
    struct Case {
        const char* locale;
        double first, last;  // the span shown
        int offset;          // the local time's, in seconds ahead of UTC
        QStringList expected;
    };
    const Case cases[] = {
        // Ten minutes: every 2 minutes, on even minutes, without seconds.
        {"en_US",
         at(0, 39, 47),
         at(0, 49, 45),
         0,
         {"12:40 AM", "12:42 AM", "12:44 AM", "12:46 AM", "12:48 AM"}},
        {"de_DE", at(0, 39, 47), at(0, 49, 45), 0, {"00:40", "00:42", "00:44", "00:46", "00:48"}},
        {"C", at(0, 42, 13), at(0, 52, 11), 0, {"00:44", "00:46", "00:48", "00:50", "00:52"}},
        // The afternoon in a 12-hour clock, and a zone ahead of UTC by 5:45 whose minutes stay round.
        {"en_US", at(13, 1, 0), at(13, 10, 58), 0, {"1:02 PM", "1:04 PM", "1:06 PM", "1:08 PM", "1:10 PM"}},
        {"de_DE", at(9, 0, 30), at(9, 10, 28), 20700, {"14:46", "14:48", "14:50", "14:52", "14:54"}},
        // The first minute after start: a few seconds apart, and only now with seconds.
        {"en_US",
         at(23, 59, 50),
         at(0, 0, 10) + 86400000,
         0,
         {"11:59:50 PM", "11:59:55 PM", "12:00:00 AM", "12:00:05 AM", "12:00:10 AM"}},
        {"de_DE", at(8, 0, 1), at(8, 0, 21), 0, {"08:00:05", "08:00:10", "08:00:15", "08:00:20"}},
        {"C", at(8, 0, 1), at(8, 0, 21), 0, {"08:00:05", "08:00:10", "08:00:15", "08:00:20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const auto ticks = TimeTicks::make(c.first, c.last, QLocale(c.locale), c.offset);
        EXPECT_EQ(labels(ticks), c.expected);
        for (const TimeTick& tick : ticks) {
            EXPECT_GE(tick.msecs, c.first);
            EXPECT_LE(tick.msecs, c.last);
        }
    }
}

// Whatever the span, from a second to a day: within the limit, evenly spaced, on a multiple of the
// step, and no two labels alike.
TEST(TimeTicks, EverySpanGetsDistinctRoundLabelsWithinTheLimit) {
    for (const char* name : {"C", "en_US", "de_DE"}) {
        const QLocale locale(name);
        for (double span : {1.0, 7.0, 59.0, 61.0, 300.0, 598.0, 600.0, 3600.0, 86400.0}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(span));
            const double first = at(10, 3, 17.4);
            const auto ticks = TimeTicks::make(first, first + span * 1000, locale, 3600);
            ASSERT_GE(ticks.size(), 1u);
            EXPECT_LE(ticks.size(), 6u);
            const QStringList shown = labels(ticks);
            EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()).size(), ticks.size());
            for (std::size_t i = 1; i < ticks.size(); ++i)
                EXPECT_EQ(ticks[i].msecs - ticks[i - 1].msecs, ticks[1].msecs - ticks[0].msecs);
            EXPECT_EQ(std::fmod(ticks[0].msecs, 1000), 0);
        }
    }
}

// The longer ranges' axes split their range evenly: widened to whole steps in local time, every tick is
// on a round time. Once an hour's ticks fell at 10:34:56, 10:44:56 and so on.
TEST(TimeTicks, LongerRangesWidenToWholeStepsInLocalTime) {
    const int nepal = 5 * 3600 + 45 * 60;
    const double day = 24 * 3600 * 1000.0;
    struct Row {
        const char* what;
        double first, last;
        long long step;
        int offset;
        SteppedSpan widened;
    };
    const Row rows[] = {
        {"an hour in tenths", at(10, 34, 56), at(11, 34, 56), 600, 0, {at(10, 30, 0), at(11, 40, 0), 8}},
        {"already on its steps", at(10, 0, 0), at(11, 0, 0), 600, 0, {at(10, 0, 0), at(11, 0, 0), 7}},
        {"a day in fours, local hours",
         at(13, 20, 0, nepal) - day,
         at(13, 20, 0, nepal),
         4 * 3600,
         nepal,
         {at(12, 0, 0, nepal) - day, at(16, 0, 0, nepal), 8}},
        {"a week at local midnights",
         at(9, 0, 0, -3600) - 7 * day,
         at(9, 0, 0, -3600),
         24 * 3600,
         -3600,
         {at(0, 0, 0, -3600) - 7 * day, at(0, 0, 0, -3600) + day, 9}},
        {"backwards: left alone", at(11, 0, 0), at(10, 0, 0), 600, 0, {at(11, 0, 0), at(10, 0, 0), 2}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TimeTicks::widened(row.first, row.last, row.step, row.offset), row.widened) << row.what;
}

}  // namespace
}  // namespace kestrune
