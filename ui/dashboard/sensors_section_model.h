#pragma once
// What the sensors section lists: the count line and one card per non-empty group, each row with its
// tick state read from the store's pins. Pure; the section widget draws it.
#include <string>
#include <vector>

#include "core/model/palette.h"
#include "core/model/sensor.h"

namespace kestrune {

struct SensorsSectionModel {
    struct Row {
        std::string key;
        std::string label;
        std::string value;  // one decimal, no unit
        Color color;        // heat colour by the group's band
        bool pinned = false;

        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Group {
        SensorGroup group;
        std::string title;
        std::string summary;    // "3, max 58.3 °C"
        std::vector<Row> rows;  // never empty, in the order of the store's sensor list

        friend bool operator==(const Group&, const Group&) = default;
    };

    static constexpr const char* heading = "All temperature sensors";

    std::string countLine;
    std::vector<Group> groups;  // in group order, empty groups left out

    // `sensors` as the store keeps them (sorted by key), `pinned` the store's pinned keys.
    static SensorsSectionModel make(const std::vector<Sensor>& sensors,
                                    const std::vector<std::string>& pinned);
};

}  // namespace kestrune
