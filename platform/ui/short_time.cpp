#include "platform/ui/short_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace kestrune {

QString shortTime(Date date, const QLocale& locale) {
    if (!std::isfinite(date.secondsSinceReferenceDate)) return {};
    const auto ms = static_cast<qint64>(std::llround(date.unixSeconds() * 1000.0));
    // Some locales' short format (the C locale's among them) carries seconds; the time is hours and
    // minutes only, so the seconds field goes with the separator before it.
    static const QRegularExpression seconds(QStringLiteral("[^Hhms]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time(), format);
}

}  // namespace kestrune
