#pragma once
// The long history's file, as the core needs it. One instance is used from one thread at a time; the
// writer and each reader open their own.
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_record.h"
#include "core/history/history_retention.h"

namespace kestrune {

class HistoryDatabase {
public:
    enum class OpenState { opened, replaced, unavailable };
    struct OpenResult {
        OpenState state = OpenState::unavailable;
        // For `replaced`: why and where the old file went; for `unavailable`: why.
        std::string message;
    };

    virtual ~HistoryDatabase() = default;

    // Opens (or creates) the file, setting aside one that cannot be used and starting afresh.
    virtual OpenResult open() = 0;
    // One transaction: adds the batch and removes what the cutoffs have outlived. An error text on
    // failure; the file is then as it was before.
    virtual std::optional<std::string> write(const HistoryBatch& batch,
                                             const HistoryRetention::Cutoffs& cutoffs) = 0;

    // Readers: rows dated in [from, to], oldest first. Empty when nothing is stored or the file is gone.
    virtual std::vector<HistorySample> samples(Date from, Date to) = 0;
    virtual std::vector<MinutePoint> minutes(const std::string& series, Date from, Date to) = 0;
    virtual std::vector<ConnectionReading> connections(Date from, Date to) = 0;
    virtual std::vector<std::string> seriesNames() = 0;
};

}  // namespace kestrune
