/*
 * Walks a polyline edge by edge and collects the stretches where the pattern draws. The phase,
 * held in `drawing` and `left`, outlives each edge, which carries the pattern across vertices.
 */
#include "ui/dashboard/dash_pattern.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

std::vector<DashSegment> DashPattern::dashes(const std::vector<PlotPoint>& polyline) const {
    std::vector<DashSegment> out;
    if (!(on > 0)) return out;
    bool drawing = true;
    double left = on;  // of the current dash or gap
    // With 5 on and 4 off, an edge of 7 draws 0 to 5 and uses 2 of the gap; the next edge starts
    // with the other 2.
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const PlotPoint a = polyline[i - 1], b = polyline[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!std::isfinite(length)) continue;
        auto at = [&](double t) {
            return PlotPoint{a.x + (b.x - a.x) * t / length, a.y + (b.y - a.y) * t / length};
        };
        double t = 0;
        while (t < length) {
            double step = std::min(left, length - t);
            if (drawing && step > 0) out.push_back({at(t), at(t + step)});
            t += step;
            left -= step;
            if (left <= 0) {
                // Without a positive gap the pattern stays on, giving back-to-back dashes.
                drawing = !drawing || !(off > 0);
                left = drawing ? on : off;
            }
        }
    }
    return out;
}

}  // namespace kestrune
