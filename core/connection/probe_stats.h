#pragma once
// The numbers one connection measurement reduces to.
#include <optional>
#include <vector>

namespace kestrune {

struct ProbeStats {
    std::optional<double> medianMs;  // absent when no request succeeded
    std::optional<double> jitterMs;  // absent when fewer than three requests succeeded
    double lossPercent = 0;          // 0...100

    // `times` holds one entry per request in the order they were made: the round-trip time in
    // milliseconds, or absent for a request that failed. Any length, empty included.
    static ProbeStats from(const std::vector<std::optional<double>>& times);
};

}  // namespace kestrune
