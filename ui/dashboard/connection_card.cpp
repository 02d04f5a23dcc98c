#include "ui/dashboard/connection_card.h"

namespace kestrune {

std::string ConnectionCard::symbolFor(const std::string& link, ConnectionQuality quality) {
    // A cable is shown whatever its quality; every other link is drawn as Wi-Fi, slashed when offline.
    if (link == LinkName::wired) return "cable.connector";
    if (quality == ConnectionQuality::offline) return "wifi.slash";
    return "wifi";
}

ConnectionCard ConnectionCard::make(const ConnectionReading& reading, std::optional<int> slowAboveMs) {
    ConnectionQuality quality = reading.quality();
    std::string summary = reading.summary();
    if (slowAboveMs) summary += " \u00B7 alert above " + std::to_string(*slowAboveMs) + " ms";
    return {symbolFor(reading.link, quality), Palette::quality(quality), std::move(summary), reading.detail(),
            reading.date};
}

}  // namespace kestrune
