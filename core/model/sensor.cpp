#include "core/model/sensor.h"

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 10> titles = {"CPU",
                                                     "GPU",
                                                     "Memory",
                                                     "SSD and storage",
                                                     "Battery",
                                                     "Chassis and palm rest",
                                                     "Airflow and ambient",
                                                     "Wireless",
                                                     "Power delivery",
                                                     "Other"};

// The controller's second key character hints at the component; the order matters only in that the
// first match wins, and comparisons are case-sensitive ("Tp" is a CPU, "TP" power delivery).
constexpr std::array<std::pair<std::string_view, SensorGroup::Case>, 19> prefixes = {{
    {"Tp", SensorGroup::cpu},      {"Te", SensorGroup::cpu},     {"TC", SensorGroup::cpu},
    {"Tg", SensorGroup::gpu},      {"TG", SensorGroup::gpu},     {"Tm", SensorGroup::memory},
    {"TM", SensorGroup::memory},   {"TH", SensorGroup::storage}, {"TN", SensorGroup::storage},
    {"TB", SensorGroup::battery},  {"Ts", SensorGroup::chassis}, {"TS", SensorGroup::chassis},
    {"TW", SensorGroup::wireless}, {"Ta", SensorGroup::airflow}, {"TA", SensorGroup::airflow},
    {"TV", SensorGroup::power},    {"Tv", SensorGroup::power},   {"TP", SensorGroup::power},
    {"TD", SensorGroup::power},
}};

// Every prefix is "T" and one character: the group of each second character, as one table lookup, so that
// the group costs nothing next to the reading it sorts (a snapshot asks for sixty of them per sample).
constexpr std::array<SensorGroup::Case, 128> bySecondCharacter = [] {
    std::array<SensorGroup::Case, 128> table{};
    table.fill(SensorGroup::other);
    // Backwards, so that the first of two entries for one character wins, as in a scan.
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        table[static_cast<unsigned char>(it->first[1])] = it->second;
    }
    return table;
}();
static_assert(std::all_of(prefixes.begin(), prefixes.end(),
                          [](const auto& p) { return p.first.size() == 2 && p.first[0] == 'T'; }));

// Each group's first prefix, the one a made-up key is given; "Tx" for other, which no prefix claims.
constexpr std::array<std::string_view, 10> madeUpPrefixes = [] {
    std::array<std::string_view, 10> table{};
    table.fill("Tx");
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) table[it->second] = it->first;
    return table;
}();
static_assert(bySecondCharacter['x'] == SensorGroup::other);

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
    {"TCMz", "CPU die hotspot"},
    {"TB0T", "Battery sensor 1"},
    {"TB1T", "Battery sensor 2"},
    {"TB2T", "Battery sensor 3"},
    {"TW0P", "Wi-Fi module"},
}};

}  // namespace

std::string_view SensorGroup::rawValue() const {
    return titles[case_];
}

std::string_view SensorGroup::keyPrefix() const {
    return madeUpPrefixes[case_];
}

const std::array<SensorGroup, 10>& SensorGroup::allCases() {
    static const std::array<SensorGroup, 10> all = {cpu,     gpu,     memory,   storage, battery,
                                                    chassis, airflow, wireless, power,   other};
    return all;
}

SensorGroup SensorGroup::of(std::string_view key) {
    if (key.size() < 2 || key[0] != 'T') return other;
    const auto second = static_cast<unsigned char>(key[1]);
    return second < bySecondCharacter.size() ? bySecondCharacter[second] : other;
}

std::string Sensor::label() const {
    if (!name.empty()) return name;
    for (const auto& [k, name] : labels)
        if (k == key) return std::string(name);
    return std::string(SensorGroup::of(key).rawValue()) + " sensor";
}

bool groupAsleep(const std::vector<Sensor>& sensors, SensorGroup group) {
    bool any = false;
    for (const Sensor& sensor : sensors) {
        if (sensor.hidden || SensorGroup::of(sensor.key) != group) continue;
        if (!sensor.asleep) return false;
        any = true;
    }
    return any;
}

}  // namespace kestrune
