#pragma once
// The connection's offline periods, from stored readings: a period starts with the first offline
// reading and ends with the next reading that got a reply. A gap in the readings (the program was not
// running) ends a period at its last offline reading plus one probe interval, since nothing is known
// beyond it.
#include <optional>
#include <string>
#include <vector>

#include "core/connection/connection_reading.h"

namespace kestrune {

struct Outage {
    Date start;
    double seconds = 0;
    std::string link;      // the link the offline probes ran on; "Offline" when there was none
    bool ongoing = false;  // still offline at the latest reading

    friend bool operator==(const Outage&, const Outage&) = default;
};

namespace Outages {
inline constexpr double probeInterval = 30;
// Readings further apart than this are a gap.
inline constexpr double gapAfter = 3 * probeInterval;

// `readings` oldest first; periods oldest first.
std::vector<Outage> from(const std::vector<ConnectionReading>& readings);

// "3 min", "1 h 20 min", "2 d 4 h"; under a minute "45 s".
std::string length(double seconds);
}  // namespace Outages

}  // namespace kestrune
