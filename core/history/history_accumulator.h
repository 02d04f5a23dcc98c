#pragma once
// Collects what happened since the last write: the summary rows, the minute statistics of every
// summary and sensor, and the connection readings. Taking a batch empties it; a minute that is still
// running goes out as far as it got, and the next batch carries on with it (the file adds the two).
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/history/history_record.h"

namespace kestrune {

class HistoryAccumulator {
public:
    void add(const Snapshot& snapshot, const std::vector<Fan>& fans, std::optional<double> systemPower);
    void add(const ConnectionReading& reading);

    bool empty() const { return batch_.samples.empty() && open_.empty() && batch_.connections.empty(); }
    HistoryBatch take();

private:
    HistoryBatch batch_;
    std::map<std::pair<std::string, long long>, MinuteStats> open_;
};

}  // namespace kestrune
