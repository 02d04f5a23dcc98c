#include "platform/ui/short_time.h"

#include <QDateTime>
#include <cmath>

namespace kestrune {

QString shortTime(Date date, const QLocale& locale) {
    if (!std::isfinite(date.secondsSinceReferenceDate)) return {};
    const auto ms = static_cast<qint64>(std::llround(date.unixSeconds() * 1000.0));
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time(), QLocale::ShortFormat);
}

}  // namespace kestrune
