/*
 * Turns connection readings into offline periods and words their lengths. from() walks the
 * readings once, holding at most one open period, which is the last element of the result.
 * Readings must come in date order, since gaps are measured from the last offline one.
 */
#include "core/history/outages.h"

#include <cmath>

namespace kestrune {

namespace Outages {

std::vector<Outage> from(const std::vector<ConnectionReading>& readings) {
    std::vector<Outage> out;
    bool open = false;
    Date lastOffline;
    auto close = [&](Date end) {
        out.back().seconds = end.secondsSinceReferenceDate - out.back().start.secondsSinceReferenceDate;
        open = false;
    };
    for (const ConnectionReading& r : readings) {
        const bool offline = r.quality() == ConnectionQuality::offline;
        // Checked before the reading itself, so an offline reading after a gap starts a new
        // period. Offline at 0 s, then a reading at 100 s: the first period ends at 30 s.
        if (open && r.date.secondsSinceReferenceDate - lastOffline.secondsSinceReferenceDate > gapAfter)
            close(Date{lastOffline.secondsSinceReferenceDate + probeInterval});
        if (offline) {
            if (!open) out.push_back(Outage{r.date, 0, r.link, false});
            open = true;
            lastOffline = r.date;
        } else if (open) {
            close(r.date);
        }
    }
    if (open) {
        close(lastOffline);
        out.back().ongoing = true;
        // A single offline reading would otherwise last 0 s.
        if (out.back().seconds < probeInterval) out.back().seconds = probeInterval;
    }
    return out;
}

// Larger units are cut, not rounded: 119 s gives "1 min".
std::string length(double seconds) {
    const long long s = std::llround(std::max(seconds, 0.0));
    if (s < 60) return std::to_string(s) + " s";
    const long long minutes = s / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    const long long hours = minutes / 60;
    if (hours < 24)
        return std::to_string(hours) + " h" +
               (minutes % 60 ? " " + std::to_string(minutes % 60) + " min" : "");
    return std::to_string(hours / 24) + " d" + (hours % 24 ? " " + std::to_string(hours % 24) + " h" : "");
}

}  // namespace Outages

}  // namespace kestrune
