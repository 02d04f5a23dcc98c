#include "core/model/sensor.h"

#include <unordered_map>
#include <utility>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 10> titles = {
    "CPU",      "GPU", "Memory", "SSD and storage", "Battery", "Chassis and palm rest", "Airflow and ambient",
    "Wireless", "Power delivery", "Other"};

// The controller's second key character hints at the component; the order matters only in that the
// first match wins, and comparisons are case-sensitive ("Tp" is a CPU, "TP" power delivery).
constexpr std::array<std::pair<std::string_view, SensorGroup::Case>, 19> prefixes = {{
    {"Tp", SensorGroup::cpu},     {"Te", SensorGroup::cpu},      {"TC", SensorGroup::cpu},
    {"Tg", SensorGroup::gpu},     {"TG", SensorGroup::gpu},      {"Tm", SensorGroup::memory},
    {"TM", SensorGroup::memory},  {"TH", SensorGroup::storage},  {"TN", SensorGroup::storage},
    {"TB", SensorGroup::battery}, {"Ts", SensorGroup::chassis},  {"TS", SensorGroup::chassis},
    {"TW", SensorGroup::wireless}, {"Ta", SensorGroup::airflow}, {"TA", SensorGroup::airflow},
    {"TV", SensorGroup::power},   {"Tv", SensorGroup::power},    {"TP", SensorGroup::power},
    {"TD", SensorGroup::power},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
    {"TCMz", "CPU die hotspot"},
    {"TB0T", "Battery sensor 1"},
    {"TB1T", "Battery sensor 2"},
    {"TB2T", "Battery sensor 3"},
    {"TW0P", "Wi-Fi module"},
}};

std::unordered_map<std::string, SensorGroup::Case>& cache() {
    static std::unordered_map<std::string, SensorGroup::Case> groups;
    return groups;
}

}  // namespace

std::string_view SensorGroup::rawValue() const { return titles[case_]; }

std::optional<SensorGroup> SensorGroup::fromRawValue(std::string_view title) {
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title) return SensorGroup(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<SensorGroup, 10>& SensorGroup::allCases() {
    static const std::array<SensorGroup, 10> all = {cpu,     gpu,     memory,   storage, battery,
                                                    chassis, airflow, wireless, power,   other};
    return all;
}

SensorGroup SensorGroup::of(const std::string& key) {
    auto& groups = cache();
    if (auto it = groups.find(key); it != groups.end()) return it->second;
    Case group = other;
    for (const auto& [prefix, g] : prefixes) {
        if (std::string_view(key).starts_with(prefix)) {
            group = g;
            break;
        }
    }
    groups.emplace(key, group);
    return group;
}

std::string Sensor::label() const {
    if (!name.empty()) return name;
    for (const auto& [k, name] : labels)
        if (k == key) return std::string(name);
    return std::string(SensorGroup::of(key).rawValue()) + " sensor";
}

}  // namespace kestrune
