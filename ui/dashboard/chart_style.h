#pragma once
// How both temperature charts (the ten minutes and the longer ranges) draw a series: the fixed series
// solid, 2 px; a pinned sensor dashed, 5 px on and 4 off, 1.5 px; a min-max band in the line's colour.
#include <QColor>
#include <QPen>

#include "ui/dashboard/dash_pattern.h"

namespace kestrune::ChartStyle {

inline constexpr double fixedWidth = 2;
inline constexpr double pinnedWidth = 1.5;
inline constexpr DashPattern pinnedDashes{5, 4};
inline constexpr double bandOpacity = 0.18;

// The line's pen; a pinned one carries the dash pattern (QPen counts it in pen widths).
QPen linePen(const QColor& color, bool pinned);
QColor bandColor(QColor color);

}  // namespace kestrune::ChartStyle
