/*
 * Folds each sample into one running statistic per series and minute while keeping its summary row
 * whole, then hands both out with the connection readings as one batch and starts afresh.
 */
#include "core/history/history_accumulator.h"

namespace kestrune {

void HistoryAccumulator::add(const Snapshot& snapshot, const std::vector<Fan>& fans,
                             std::optional<double> systemPower) {
    HistorySample sample = HistorySample::from(snapshot, fans, systemPower);
    // The minute comes from the sample's own date, not from the time of the call.
    const long long minute = minuteOf(snapshot.date);
    for (const auto& [series, value] : sample.values()) open_[{series, minute}].add(value);
    for (const auto& [key, value] : snapshot.readings) open_[{HistorySeries::sensor(key), minute}].add(value);
    batch_.samples.push_back(std::move(sample));
}

void HistoryAccumulator::add(const ConnectionReading& reading) {
    batch_.connections.push_back(reading);
}

HistoryBatch HistoryAccumulator::take() {
    HistoryBatch out = std::move(batch_);
    // A moved-from batch has unspecified contents, so it is reset before anything is added again.
    batch_ = HistoryBatch{};
    out.minutes.reserve(open_.size());
    for (auto& [key, stats] : open_) out.minutes.push_back({key.first, key.second, stats});
    open_.clear();
    return out;
}

}  // namespace kestrune
