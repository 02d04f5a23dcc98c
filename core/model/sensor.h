#pragma once
// The vocabulary in which the program speaks about sensors: one temperature reading, the ten component
// groups, and the rule that puts a controller key into a group.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/wording.h"

namespace kestrune {

class SensorGroup {
public:
    enum Case { cpu, gpu, memory, storage, battery, chassis, airflow, wireless, power, other };

    constexpr SensorGroup(Case c) : case_(c) {}  // NOLINT: a group is its case
    constexpr operator Case() const { return case_; }

    // The display title, which is also the group's identity.
    std::string_view rawValue() const;
    // The title as a surface shows it: rawValue() in `wording`'s language.
    std::string title(const Wording& wording = Wording::english()) const;
    static const std::array<SensorGroup, 10>& allCases();

    // The group of a controller key, by its leading characters. A pure function: safe on any thread.
    static SensorGroup of(std::string_view key);
    // The two characters a key earlier versions made up for a sensor of this group started with, so that
    // of() filed it here again: the group's first prefix in the table, "Tx" for other (which no prefix
    // claims). Used only to map those keys to identities.
    std::string_view keyPrefix() const;

private:
    Case case_;
};

struct Sensor {
    // Who the sensor is: its source's identity for it (a controller's key on a machine with one). Every
    // setting and stored series is kept under it.
    std::string key;
    double value = 0;
    std::string name{};   // the driver's name of the sensor; empty for a controller's own key
    bool hidden = false;  // out of sight and out of every summary, by the user's choice or as not wired
    // Its device sleeps: nothing of it was read (reading would wake the device), so `value` means
    // nothing and it counts in no summary. Shown as asleep, not as failed.
    bool asleep = false;
    // For a value its device gives only now and then and that stands until the next (a drive in
    // standby keeps its last SMART reading): when the device gave it, in seconds since 1970.
    std::optional<std::int64_t> readAt{};
    // The component it is filed under, as its source says; unless given, the one its key names, which
    // is right for a controller's own key.
    SensorGroup group = SensorGroup::of(key);
    // The name the user gave it, shown in place of every other; empty for none.
    std::string userName{};

    // The display name: the user's name, else the one driverLabel gives.
    std::string label(const Wording& wording = Wording::english()) const;
    // The name it has without the user's: the driver's name, else a well-known key's own name, else its
    // group's title and " sensor".
    std::string driverLabel(const Wording& wording = Wording::english()) const;
    // The one rule of what is shown, for the window and every data-out path alike: a live sensor shows
    // its value and counts in the summaries, a group's count and maximum, the chart, the alerts and
    // the metrics file. A hidden one is listed only where hidden sensors are asked for; a sleeping one
    // is listed as asleep. Neither counts anywhere.
    bool live() const { return !hidden && !asleep; }

    friend bool operator==(const Sensor&, const Sensor&) = default;
};

// The order sensors are listed in, by key: as bytes compare, except that runs of digits compare as
// numbers, so that a chip's channels keep their order ("…/temp2" before "…/temp10").
bool keyOrder(std::string_view a, std::string_view b);

// Whether a group reads as asleep rather than unread: it has sensors that are not hidden, and every
// one of them sleeps. Its summary is then absent because its device sleeps, not because reading failed.
bool groupAsleep(const std::vector<Sensor>& sensors, SensorGroup group);

// What stands in place of the value of a sleeping sensor or group, wherever one is shown.
inline constexpr const char* asleepText = KESTRUNE_TEXT("kestrune::core", "asleep");

}  // namespace kestrune
