/*
 * Turns a series' colour into the pen for its line and the translucent fill for its band.
 */
#include "ui/dashboard/chart_style.h"

namespace kestrune::ChartStyle {

QPen linePen(const QColor& color, bool pinned) {
    if (!pinned) return QPen(color, fixedWidth);
    QPen pen(color, pinnedWidth);
    // For example, 5 px on becomes 5 / 1.5 = 3.33 pen widths.
    pen.setDashPattern({pinnedDashes.on / pinnedWidth, pinnedDashes.off / pinnedWidth});
    return pen;
}

QColor bandColor(QColor color) {
    color.setAlphaF(bandOpacity);
    return color;
}

}  // namespace kestrune::ChartStyle
