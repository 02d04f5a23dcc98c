#pragma once
// When a path read from the kernel is handed over, apart from any socket: a loss at once, every loss;
// the first path at once; a path that appears or changes kind once it has held for `settleTime`
// (however often it flaps, at most `longestSettle` after it began to settle); nothing that repeats the
// last path handed over. Times are the caller's steady clock, so a table test steps through them.
#include <chrono>
#include <optional>
#include <vector>

#include "core/ports/path_monitor.h"

namespace kestrune {

class PathSettler {
public:
    using Time = std::chrono::steady_clock::time_point;

    PathSettler(std::chrono::milliseconds settleTime, std::chrono::milliseconds longestSettle)
        : settleTime_(settleTime), longestSettle_(longestSettle) {}

    // A fresh reading at `now`. `lost`: an interface under a default route went down or lost its carrier
    // since the last reading, even if it came back; `changed`: the network under the routes changed.
    // Returns what to hand over now, in order.
    std::vector<NetworkPath> read(const NetworkPath& path, bool lost, bool changed, Time now);
    // The path that has settled by `now`, if one has.
    std::optional<NetworkPath> settle(Time now);
    // A path handed over as it is, where nothing is read (no rtnetlink); none when it repeats the last.
    std::optional<NetworkPath> handOver(const NetworkPath& path);

    bool settling() const { return settling_.has_value(); }
    // When the settling path will have held long enough; meaningful while settling().
    Time settledAt() const { return settledAt_; }

private:
    std::chrono::milliseconds settleTime_;
    std::chrono::milliseconds longestSettle_;
    std::optional<NetworkPath> handedOver_;
    std::optional<NetworkPath> settling_;
    Time settlingSince_{};
    Time settledAt_{};
};

}  // namespace kestrune
