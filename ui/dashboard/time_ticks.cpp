/*
 * Turns a span of time into labelled ticks that fall on round local clock times. inLocalTime finds
 * the system zone's offset and passes it to make, which chooses a step, gets a matching pattern
 * from format and labels each multiple of the step. widened works apart from them, rounding a
 * range outwards for an axis that divides itself evenly.
 */
#include "ui/dashboard/time_ticks.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace kestrune {

QString TimeTicks::format(const QLocale& locale, bool withSeconds) {
    // Some locales' short form (the C locale's among them) carries seconds: taken out with the separator
    // before them, and put back after the minutes with the separator the hours and minutes have.
    static const QRegularExpression seconds(QStringLiteral("[^Hhms]?s+"));
    static const QRegularExpression hoursMinutes(QStringLiteral("[Hh]+([^Hhm]*)mm"));
    QString form = locale.timeFormat(QLocale::ShortFormat);
    form.remove(seconds);
    if (!withSeconds) return form;
    const auto match = hoursMinutes.match(form);
    if (!match.hasMatch()) return form + QStringLiteral(":ss");
    QString separator = match.captured(1);
    if (separator.isEmpty()) separator = QStringLiteral(":");
    // Straight after the minutes, so a day-period marker stays last: "h:mm AP" becomes "h:mm:ss
    // AP".
    form.insert(match.capturedEnd(0), separator + QStringLiteral("ss"));
    return form;
}

std::vector<TimeTick> TimeTicks::make(double first, double last, const QLocale& locale, int utcOffset,
                                      int maxTicks) {
    std::vector<TimeTick> ticks;
    if (!std::isfinite(first) || !std::isfinite(last) || last < first || maxTicks < 1) return ticks;
    const double spanSeconds = (last - first) / 1000;
    int step = steps[std::size(steps) - 1];
    for (int candidate : steps) {
        // How many multiples of the step fit in the span at most, wherever it starts.
        if (std::floor(spanSeconds / candidate) + 1 <= maxTicks) {
            step = candidate;
            break;
        }
    }
    const QString form = format(locale, step < 60);
    const double stepMs = step * 1000.0, offsetMs = utcOffset * 1000.0;
    // Rounding happens in local time, then the offset is taken off again: at 19800 s ahead of UTC,
    // hourly ticks land on half past the UTC hour.
    for (double at = std::ceil((first + offsetMs) / stepMs) * stepMs - offsetMs; at <= last; at += stepMs) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(at)),
                                                              Qt::OffsetFromUTC, utcOffset);
        ticks.push_back({at, locale.toString(time.time(), form)});
    }
    return ticks;
}

SteppedSpan TimeTicks::widened(double first, double last, long long stepSeconds, int utcOffset) {
    // Negated so that NaN ends up here too; the range comes back as it was, with its two ends as
    // ticks.
    if (stepSeconds <= 0 || !(last >= first)) return {first, last, 2};
    const double step = static_cast<double>(stepSeconds) * 1000, offset = utcOffset * 1000.0;
    const double from = std::floor((first + offset) / step) * step - offset;
    const double to = std::ceil((last + offset) / step) * step - offset;
    // One more tick than steps: 10:01 to 10:09 by 300 s becomes 10:00 to 10:10, 3 ticks.
    return {from, to, static_cast<int>(std::llround((to - from) / step)) + 1};
}

std::vector<TimeTick> TimeTicks::inLocalTime(double first, double last, const QLocale& locale, int maxTicks) {
    const int offset = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(first)).offsetFromUtc();
    return make(first, last, locale, offset, maxTicks);
}

}  // namespace kestrune
