#pragma once
// What the dashboard's connection card shows for one reading: the symbol, the quality colour of the
// symbol and summary, and the texts. Pure; the time of day is formatted by the widget in the user's
// locale.
#include <optional>
#include <string>

#include "core/connection/connection_reading.h"
#include "core/model/palette.h"

namespace kestrune {

struct ConnectionCard {
    std::string symbol;  // "cable.connector", "wifi.slash" or "wifi"
    Color color;
    std::string summary;
    std::string detail;
    Date checked;  // shown as "Checked " and the short time

    // With the user's slow-connection limit, the verdict says it: "Wi-Fi, Good 87 · alert above 150 ms".
    static ConnectionCard make(const ConnectionReading& reading, std::optional<int> slowAboveMs = {});
    static std::string symbolFor(const std::string& link, ConnectionQuality quality);

    friend bool operator==(const ConnectionCard&, const ConnectionCard&) = default;
};

}  // namespace kestrune
