#pragma once
// A time of day as the user's locale writes it in short form, without the date ("14:05", "2:05 PM").
#include <QLocale>
#include <QString>

#include "core/ports/clock.h"

namespace kestrune {

QString shortTime(Date date, const QLocale& locale = QLocale());

}  // namespace kestrune
