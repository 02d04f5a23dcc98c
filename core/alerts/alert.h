#pragma once
// One notification the alert rules raise, and which kinds the user lets through.
#include <string>

#include "core/model/temperature_unit.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

enum class AlertKind { hot, thermal, fan, connection };

struct Alert {
    AlertKind kind = AlertKind::hot;
    // The condition it is about ("hot.cpu", "thermal", "fan.1", "connection"). The desktop shows one
    // notification per condition: a newer one replaces the last rather than stacking under it.
    std::string condition;
    std::string summary;
    std::string body;
    bool urgent = false;

    friend bool operator==(const Alert&, const Alert&) = default;
};

// The user's choices. Notifications are on by default: they are rare and re-armed slowly.
struct AlertOptions {
    bool enabled = true;
    bool hot = true, thermal = true, fan = true, connection = true;
    TemperatureUnit unit = TemperatureUnit::celsius;

    bool allows(AlertKind kind) const;
    // As stored; a missing or unreadable switch is on, an unreadable unit Celsius.
    static AlertOptions read(UserDefaults& defaults);

    // The settings they are stored under, each "true" or "false"; anything else reads as on.
    static constexpr const char* enabledKey = "notifications";
    static constexpr const char* hotKey = "notifyHot";
    static constexpr const char* thermalKey = "notifyThermal";
    static constexpr const char* fanKey = "notifyFans";
    static constexpr const char* connectionKey = "notifyConnection";
    static constexpr const char* keyOf(AlertKind kind) {
        switch (kind) {
            case AlertKind::thermal:
                return thermalKey;
            case AlertKind::fan:
                return fanKey;
            case AlertKind::connection:
                return connectionKey;
            case AlertKind::hot:
                break;
        }
        return hotKey;
    }
};

}  // namespace kestrune
