#pragma once
// One notification the alert rules raise, and which kinds the user lets through.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/model/heat_scale.h"
#include "core/model/temperature_unit.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

enum class AlertKind { hot, thermal, fan, connection, sensor };

struct Alert {
    AlertKind kind = AlertKind::hot;
    // The condition it is about ("hot.cpu", "thermal", "fan.1", "connection", "sensor." and a sensor's
    // identity). The desktop shows one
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
    bool hot = true, thermal = true, fan = true, connection = true, sensor = true;
    TemperatureUnit unit = TemperatureUnit::celsius;
    // The median latency above which the connection counts as slow, in ms; none (the default): never.
    std::optional<int> slowAboveMs{};
    // Where each band of summaries counts as warm and hot.
    HeatScale heat{};

    bool allows(AlertKind kind) const;
    // As stored; a missing or unreadable switch is on, an unreadable unit Celsius.
    static AlertOptions read(UserDefaults& defaults);
    // Every setting read() reads: a change to any of them changes the options.
    static std::vector<const char*> keys();

    // The master switch, "true" or "false" like each kind's; anything else reads as on.
    static constexpr const char* enabledKey = "notifications";
    // The slow connection's limit, whole milliseconds from 1 to 10000; anything else reads as none.
    static constexpr const char* slowAboveKey = "slowConnectionMs";
    static constexpr int slowAboveLimit = 10000;
    static std::optional<int> slowAboveFromStored(const std::optional<std::string>& stored);
};

// One row per kind: everything that names a kind is read from here.
struct AlertKindInfo {
    AlertKind kind;
    bool AlertOptions::*enabled;  // the user's switch for it
    const char* key;              // the setting the switch is stored under
    const char* title;            // the switch's text in the settings window
    const char* category;         // the desktop notification category: "device" or "network"

    static constexpr std::size_t count = 5;
    // In the settings window's order.
    static const std::array<AlertKindInfo, count>& all();
    static const AlertKindInfo& of(AlertKind kind);
};

}  // namespace kestrune
