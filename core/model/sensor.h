#pragma once
// The vocabulary in which the program speaks about sensors: one temperature reading, the ten component
// groups, and the rule that puts a controller key into a group.
#include <array>
#include <string>
#include <string_view>

namespace kestrune {

class SensorGroup {
public:
    enum Case { cpu, gpu, memory, storage, battery, chassis, airflow, wireless, power, other };

    constexpr SensorGroup(Case c) : case_(c) {}  // NOLINT: a group is its case
    constexpr operator Case() const { return case_; }

    // The display title, which is also the group's identity.
    std::string_view rawValue() const;
    static const std::array<SensorGroup, 10>& allCases();

    // The group of a controller key, by its leading characters. A pure function: safe on any thread.
    static SensorGroup of(std::string_view key);
    // The two characters a key made up for a sensor of this group starts with, so that of() files it
    // here again: the group's first prefix in the table, "Tx" for other (which no prefix claims).
    std::string_view keyPrefix() const;

private:
    Case case_;
};

struct Sensor {
    std::string key;
    double value = 0;
    std::string name{};   // the driver's name of a sensor under a key we made up; empty for a controller's
    bool hidden = false;  // out of sight and out of every summary, by the user's choice or as not wired
    // Its device sleeps: nothing of it was read (reading would wake the device), so `value` means
    // nothing and it counts in no summary. Shown as asleep, not as failed.
    bool asleep = false;

    // The display name: the driver's name, else a well-known key's own name, else its group's title and
    // " sensor".
    std::string label() const;

    friend bool operator==(const Sensor&, const Sensor&) = default;
};

}  // namespace kestrune
