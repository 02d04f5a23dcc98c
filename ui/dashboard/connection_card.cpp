#include "ui/dashboard/connection_card.h"

#include "platform/ui/translations.h"

namespace kestrune {

std::string ConnectionCard::symbolFor(const std::string& link, ConnectionQuality quality) {
    // A cable is shown whatever its quality; every other link is drawn as Wi-Fi, slashed when offline.
    if (link == LinkName::wired) return "cable.connector";
    if (quality == ConnectionQuality::offline) return "wifi.slash";
    return "wifi";
}

ConnectionCard ConnectionCard::make(const ConnectionReading& reading, std::optional<int> slowAboveMs) {
    ConnectionQuality quality = reading.quality();
    std::string summary = reading.summary(windowWording());
    if (slowAboveMs)
        summary += " \u00B7 " + filled(translated("kestrune::ConnectionCard", "alert above %1 ms"),
                                       {std::to_string(*slowAboveMs)});
    return {symbolFor(reading.link, quality), Palette::quality(quality), std::move(summary),
            reading.detail(windowWording()), reading.date};
}

}  // namespace kestrune
