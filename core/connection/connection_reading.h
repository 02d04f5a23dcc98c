#pragma once
// One completed connection measurement, with the verdict, score and texts the surfaces show. The
// derived values are computed from the fields each time they are asked for.
#include <string>
#include <string_view>

#include "core/connection/connection_quality.h"
#include "core/connection/probe_stats.h"
#include "core/ports/clock.h"

namespace kestrune {

// The only names a link ever has; a surface shows them through its Wording.
struct LinkName {
    static constexpr std::string_view wifi = KESTRUNE_TEXT("kestrune::core", "Wi-Fi");
    static constexpr std::string_view wired = KESTRUNE_TEXT("kestrune::core", "Wired");
    static constexpr std::string_view other = KESTRUNE_TEXT("kestrune::core", "Other");
    static constexpr std::string_view offline = KESTRUNE_TEXT("kestrune::core", "Offline");
};

struct ConnectionReading {
    std::string link;  // the link when the probe started
    ProbeStats stats;
    Date date;  // when the probe finished

    ConnectionQuality quality() const;
    int score() const;  // 0 offline, 1...49 slow, 50...100 good
    // "Wi-Fi, Good 82" or "Wi-Fi, Offline"
    std::string summary(const Wording& wording = Wording::english()) const;
    // "190 ms, jitter 8 ms, loss 0%" or "No reply from the test server"
    std::string detail(const Wording& wording = Wording::english()) const;
};

}  // namespace kestrune
