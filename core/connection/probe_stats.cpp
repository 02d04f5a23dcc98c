#include "core/connection/probe_stats.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

ProbeStats ProbeStats::from(const std::vector<std::optional<double>>& times) {
    std::vector<double> ok;  // request order; a failure between two successes makes them neighbours
    for (const auto& t : times)
        if (t) ok.push_back(*t);

    ProbeStats stats;
    if (!ok.empty()) {
        auto sorted = ok;
        std::sort(sorted.begin(), sorted.end());
        stats.medianMs = sorted[sorted.size() / 2];  // the upper middle for an even count, not a mean
    }
    // The first success pays for connection set-up, so it would read as jitter that the link does not have.
    if (ok.size() >= 3) {
        double sum = 0;
        for (std::size_t i = 2; i < ok.size(); ++i) sum += std::fabs(ok[i] - ok[i - 1]);
        stats.jitterMs = sum / static_cast<double>(ok.size() - 2);
    }
    if (!times.empty())
        stats.lossPercent =
            static_cast<double>(times.size() - ok.size()) / static_cast<double>(times.size()) * 100;
    return stats;
}

}  // namespace kestrune
