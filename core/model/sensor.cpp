#include "core/model/sensor.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 10> titles = {
    KESTRUNE_TEXT("kestrune::core", "CPU"),
    KESTRUNE_TEXT("kestrune::core", "GPU"),
    KESTRUNE_TEXT("kestrune::core", "Memory"),
    KESTRUNE_TEXT("kestrune::core", "SSD and storage"),
    KESTRUNE_TEXT("kestrune::core", "Battery"),
    KESTRUNE_TEXT("kestrune::core", "Chassis and palm rest"),
    KESTRUNE_TEXT("kestrune::core", "Airflow and ambient"),
    KESTRUNE_TEXT("kestrune::core", "Wireless"),
    KESTRUNE_TEXT("kestrune::core", "Power delivery"),
    KESTRUNE_TEXT("kestrune::core", "Other"),
};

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

// Each group's first prefix, the one earlier versions gave a made-up key; "Tx" for other, which no prefix
// claims.
constexpr std::array<std::string_view, 10> madeUpPrefixes = [] {
    std::array<std::string_view, 10> table{};
    table.fill("Tx");
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) table[it->second] = it->first;
    return table;
}();
static_assert(bySecondCharacter['x'] == SensorGroup::other);

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> labels = {{
    {"TCMz", KESTRUNE_TEXT("kestrune::core", "CPU die hotspot")},
    {"TB0T", KESTRUNE_TEXT("kestrune::core", "Battery sensor 1")},
    {"TB1T", KESTRUNE_TEXT("kestrune::core", "Battery sensor 2")},
    {"TB2T", KESTRUNE_TEXT("kestrune::core", "Battery sensor 3")},
    {"TW0P", KESTRUNE_TEXT("kestrune::core", "Wi-Fi module")},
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

std::string SensorGroup::title(const Wording& wording) const {
    return wording(titles[case_].data());
}

std::string Sensor::label(const Wording& wording) const {
    return userName.empty() ? driverLabel(wording) : userName;
}

std::string Sensor::driverLabel(const Wording& wording) const {
    if (!name.empty()) return name;
    for (const auto& [k, name] : labels)
        if (k == key) return wording(name.data());
    return filled(wording(KESTRUNE_TEXT("kestrune::core", "%1 sensor")), {group.title(wording)});
}

bool keyOrder(std::string_view a, std::string_view b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The end of the run of digits at `at`, if it stands as a number of its own: a controller's key
    // ("Tp0a") is compared as bytes, a channel's number ("temp10") as a number.
    auto number = [&](std::string_view s, std::size_t at) -> std::optional<std::size_t> {
        std::size_t end = at;
        while (end < s.size() && digit(s[end])) ++end;
        if (end < s.size() && letter(s[end])) return std::nullopt;
        return end;
    };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const auto ea = number(a, i), eb = number(b, j);
            if (ea && eb) {
                std::size_t ia = i, jb = j;
                while (ia < *ea - 1 && a[ia] == '0') ++ia;
                while (jb < *eb - 1 && b[jb] == '0') ++jb;
                if (*ea - ia != *eb - jb) return *ea - ia < *eb - jb;
                if (const int c = a.substr(ia, *ea - ia).compare(b.substr(jb, *eb - jb)); c != 0)
                    return c < 0;
                if (*ea - i != *eb - j) return *ea - i < *eb - j;
                i = *ea;
                j = *eb;
                continue;
            }
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

bool groupAsleep(const std::vector<Sensor>& sensors, SensorGroup group) {
    bool any = false;
    for (const Sensor& sensor : sensors) {
        if (sensor.hidden || sensor.group != group) continue;
        if (!sensor.asleep) return false;
        any = true;
    }
    return any;
}

}  // namespace kestrune
