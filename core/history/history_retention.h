#pragma once
// How long each kind of history is kept.
#include <chrono>

#include "core/ports/clock.h"

namespace kestrune {

struct HistoryRetention {
    static constexpr std::chrono::hours fullResolution{24};
    static constexpr std::chrono::hours minutes{24 * 30};
    static constexpr std::chrono::hours connections{24 * 30};
    // At most one transaction this often, and one more on quit.
    static constexpr std::chrono::seconds writeInterval{60};

    // Rows dated before these go; hour blocks go once their whole hour is older than `minutesBefore`.
    struct Cutoffs {
        Date samplesBefore;
        Date minutesBefore;
        Date connectionsBefore;
    };
    static Cutoffs cutoffs(Date now) {
        auto back = [now](std::chrono::hours h) {
            return Date{now.secondsSinceReferenceDate - std::chrono::duration<double>(h).count()};
        };
        return {back(fullResolution), back(minutes), back(connections)};
    }
};

}  // namespace kestrune
