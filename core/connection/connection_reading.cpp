#include "core/connection/connection_reading.h"

#include <algorithm>
#include <cstdio>

#include "core/model/fmt.h"

namespace kestrune {

namespace {

// 100 at or below `best`, 0 at or beyond `worst`, a straight line between.
double part(double value, double best, double worst) {
    if (value <= best) return 100;
    if (value >= worst) return 0;
    return (worst - value) / (worst - best) * 100;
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

    double weighted = part(*stats.medianMs, 30, 500) * 0.45 + part(stats.lossPercent, 0, 40) * 0.25;
    double weights = 0.7;
    if (stats.jitterMs) {
        weighted += part(*stats.jitterMs, 5, 150) * 0.2;
        weights = 0.9;
    }
    // The verdict has the last word: a good reading never scores under 50 nor a slow one over 49.
    const auto mean = static_cast<int>(roundedWhole(weighted / weights).value_or(0));
    return verdict == ConnectionQuality::good ? std::clamp(mean, 50, 100) : std::clamp(mean, 1, 49);
}

std::string ConnectionReading::summary() const {
    const auto verdict = quality();
    if (verdict == ConnectionQuality::offline) return link + ", Offline";
    return link + ", " + verdict.label() + " " + std::to_string(score());
}

std::string ConnectionReading::detail() const {
    if (!stats.medianMs) return "No reply from the test server";
    std::string text = printed("%.0f ms", *stats.medianMs);
    if (stats.jitterMs) text += ", " + printed("jitter %.0f ms", *stats.jitterMs);
    return text + ", " + printed("loss %.0f%%", stats.lossPercent);
}

}  // namespace kestrune
