#include "platform/net/path_settler.h"

#include <algorithm>

namespace kestrune {

std::optional<NetworkPath> PathSettler::handOver(const NetworkPath& path) {
    if (handedOver_ == path) return std::nullopt;
    handedOver_ = path;
    return path;
}

std::vector<NetworkPath> PathSettler::read(const NetworkPath& path, bool lost, bool changed, Time now) {
    std::vector<NetworkPath> out;
    // A loss that was over before the path was read is still a loss.
    if (lost && handedOver_ && handedOver_->satisfied) {
        if (auto loss = handOver(NetworkPath{})) out.push_back(*loss);
    }
    if (!handedOver_ || !path.satisfied || path == *handedOver_) {
        if (auto now = handOver(path)) out.push_back(*now);
        settling_.reset();
        return out;
    }
    if (!settling_) settlingSince_ = now;
    // A path that changes again, or a network that changed under it, starts its wait again; never
    // past the longest wait, so a link that never stops flapping is still measured now and then.
    if (!settling_ || *settling_ != path || changed)
        settledAt_ = std::min(now + settleTime_, settlingSince_ + longestSettle_);
    settling_ = path;
    return out;
}

std::optional<NetworkPath> PathSettler::settle(Time now) {
    if (!settling_ || now < settledAt_) return std::nullopt;
    const NetworkPath path = *settling_;
    settling_.reset();
    return handOver(path);
}

}  // namespace kestrune
