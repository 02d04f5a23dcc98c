#include "core/model/sensor.h"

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

const std::array<SensorGroup, 10>& SensorGroup::allCases() {
    static const std::array<SensorGroup, 10> all = {cpu,     gpu,     memory,   storage, battery,
                                                    chassis, airflow, wireless, power,   other};
    return all;
}

SensorGroup SensorGroup::of(std::string_view key) {
    // A handful of two-character comparisons: cheaper than any memo would be, and needs no lock.
    for (const auto& [prefix, group] : prefixes)
        if (key.starts_with(prefix)) return group;
    return other;
}

std::string Sensor::label() const {
    if (!name.empty()) return name;
    for (const auto& [k, name] : labels)
        if (k == key) return std::string(name);
    return std::string(SensorGroup::of(key).rawValue()) + " sensor";
}

}  // namespace kestrune
