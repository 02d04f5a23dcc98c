#pragma once
// A dash pattern applied to a polyline by hand: the drawn stretches as separate short segments, the
// pattern running on across vertices and starting with a dash. Drawing each dash on its own keeps the
// antialiasing rasterizer's work small; one long dashed path over a flat line costs it quadratic time.
#include <vector>

namespace kestrune {

struct PlotPoint {
    double x = 0, y = 0;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

struct DashSegment {
    PlotPoint from, to;
    friend bool operator==(const DashSegment&, const DashSegment&) = default;
};

struct DashPattern {
    double on = 0;   // drawn length
    double off = 0;  // gap length

    // A dash that runs over a vertex is split there, so every segment lies on one edge of the polyline.
    std::vector<DashSegment> dashes(const std::vector<PlotPoint>& polyline) const;
};

}  // namespace kestrune
