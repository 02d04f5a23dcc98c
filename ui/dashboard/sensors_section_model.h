#pragma once
// What the sensors section lists: the count line and one card per non-empty group, each row with its
// tick state read from the store's pins. Pure; the section widget draws it.
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/sensor_limit.h"

#include "core/model/heat_scale.h"
#include "core/model/palette.h"
#include "core/model/sensor.h"
#include "core/model/temperature_unit.h"
#include "core/ports/clock.h"
#include "core/smc/fan.h"

namespace kestrune {

struct SensorsSectionModel {
    struct Row {
        std::string key;
        std::string label;
        std::string value;  // one decimal, no unit; "asleep" while its device sleeps
        Color color;        // heat colour by the group's band, as the user set it
        bool pinned = false;
        bool hidden = false;  // listed only while hidden sensors are shown
        // "Core 0, key Tp01", with the driver's name beside one the user gave ("Hot core (Core 0), key
        // Tp01"); a value its device gave a while ago says how long ago ("…, read 40 min ago").
        std::string tooltip;
        // The value as a screen reader says it, with its unit: "45.0 °C", "1200 rpm", "asleep".
        std::string spokenValue;

        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Group {
        SensorGroup group;
        std::string title;
        std::string summary;    // "3, max 58.3 °C"; "asleep" while every shown sensor of it sleeps
        std::vector<Row> rows;  // never empty, in the order of the store's sensor list
        bool fans = false;      // the fans' card: rows in rpm, nothing to pin

        friend bool operator==(const Group&, const Group&) = default;
    };

    static constexpr const char* heading =
        QT_TRANSLATE_NOOP("kestrune::SensorsSection", "All temperature sensors");

    std::string countLine;
    std::vector<Group> groups;  // in group order, empty groups left out
    // One row per fan, "1200 rpm" ("40%" for one known only by its share), with the limit of the user's
    // ("Rear fan \u00B7 alert below 600 rpm"); none without fans.
    std::optional<Group> fans;
    std::size_t hiddenCount = 0;
    std::string hiddenToggle;  // "Show 3 hidden sensors"; empty when none is hidden

    // `sensors` as the store keeps them (in key order), `pinned` the store's pinned keys. Hidden
    // sensors are left out of the count and every maximum, and listed only with `showHidden`. `now`,
    // the time of the sample, is what the age of a value given earlier is told against. A sensor with
    // a limit of the user's says so after its name ("Core 0 \u00B7 alert at 70 \u00B0C").
    static SensorsSectionModel make(const std::vector<Sensor>& sensors,
                                    const std::vector<std::string>& pinned, bool showHidden = false,
                                    TemperatureUnit unit = TemperatureUnit::celsius,
                                    std::optional<Date> now = std::nullopt, const SensorLimits& limits = {},
                                    const HeatScale& heat = {}, const std::vector<Fan>& fans = {});

    // How long ago a value was given, when it is older than a sample ("read 40 min ago"); empty for a
    // fresh one.
    static std::string readAge(double seconds);
};

}  // namespace kestrune
