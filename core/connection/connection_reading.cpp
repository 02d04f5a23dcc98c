#include "core/connection/connection_reading.h"

#include <algorithm>
#include <cstdio>

#include "core/model/fmt.h"

namespace kestrune {

namespace {

// 100 at or below `best`, 0 at or beyond `worst`, a straight line between. Multiplied before it is
// divided, so a share that is exact in decimals (270.25 of 470 is 57.5) comes out exact.
double part(double value, double best, double worst) {
    if (value <= best) return 100;
    if (value >= worst) return 0;
    return (worst - value) * 100 / (worst - best);
}

std::string printed(const char* format, double value) {
    char out[400];  // the widest double printed with no decimals still fits
    std::snprintf(out, sizeof out, format, value);
    return out;
}

}  // namespace

ConnectionQuality ConnectionReading::quality() const {
    if (link == LinkName::offline || !stats.medianMs) return ConnectionQuality::offline;
    if (*stats.medianMs > 300 || stats.lossPercent >= 40 || (stats.jitterMs && *stats.jitterMs >= 150))
        return ConnectionQuality::slow;
    return ConnectionQuality::good;
}

int ConnectionReading::score() const {
    const auto verdict = quality();
    if (verdict == ConnectionQuality::offline || !stats.medianMs) return 0;

    // Weights in whole percent: 0.45 and 0.7 have no exact binary form, and their rounding once
    // turned an exact half (57.5) into 57.4999... and rounded it down.
    double weighted = part(*stats.medianMs, 30, 500) * 45 + part(stats.lossPercent, 0, 40) * 25;
    double weights = 70;
    if (stats.jitterMs) {
        weighted += part(*stats.jitterMs, 5, 150) * 20;
        weights = 90;
    }
    // The verdict has the last word: a good reading never scores under 50 nor a slow one over 49.
    const auto mean = static_cast<int>(roundedWhole(weighted / weights).value_or(0));
    return verdict == ConnectionQuality::good ? std::clamp(mean, 50, 100) : std::clamp(mean, 1, 49);
}

std::string ConnectionReading::summary(const Wording& wording) const {
    const auto verdict = quality();
    const std::string linkName = wording(link.c_str());
    if (verdict == ConnectionQuality::offline)
        return filled(wording(KESTRUNE_TEXT("kestrune::core", "%1, Offline")), {linkName});
    return filled(wording(KESTRUNE_TEXT("kestrune::core", "%1, %2 %3")),
                  {linkName, verdict.label(wording), std::to_string(score())});
}

std::string ConnectionReading::detail(const Wording& wording) const {
    if (!stats.medianMs) return wording(KESTRUNE_TEXT("kestrune::core", "No reply from the test server"));
    std::string text = printed("%.0f ms", *stats.medianMs);
    if (stats.jitterMs)
        text += ", " + filled(wording(KESTRUNE_TEXT("kestrune::core", "jitter %1")),
                              {printed("%.0f ms", *stats.jitterMs)});
    return text + ", " +
           filled(wording(KESTRUNE_TEXT("kestrune::core", "loss %1")),
                  {printed("%.0f%%", stats.lossPercent)});
}

}  // namespace kestrune
