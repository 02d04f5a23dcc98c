#include "platform/hwmon/hwmon_key_table.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

// Where a chip's keys come from: made up from its kind, or the controller's own keys, which the
// kernel's applesmc driver gives as temperature labels and the device tree names for macsmc_hwmon.
enum class KeySource { generated, label, deviceTree };

// What a chip is beyond its group: whose keys it serves, in which types, and what its fans and inputs
// say about the machine.
struct ChipKind {
    std::string_view pattern;  // the chip's name; '*' stands for any run of characters
    KeySource keys = KeySource::generated;
    std::string_view temperatureType = "flt";
    std::string_view fanType = "flt";
    bool superIo = false;             // a board's monitoring chip, whose unused inputs float
    bool embeddedController = false;  // its fans are the machine's own
    bool namesItself = false;         // its labels need no chip beside them ("Core 0", "Tctl")
};

// The controllers' own keys keep the types those controllers use; everything else is served as "flt",
// which carries any reading, absurd ones included, for the sampler's ranges to judge.
constexpr ChipKind chipKinds[] = {
    {"applesmc", KeySource::label, "sp78", "fpe2", false, true},
    {"macsmc_hwmon", KeySource::deviceTree, "flt", "flt", false, true},
    {"coretemp", KeySource::generated, "flt", "flt", false, false, true},
    {"k10temp", KeySource::generated, "flt", "flt", false, false, true},
    {"zenpower", KeySource::generated, "flt", "flt", false, false, true},
    {"thinkpad", KeySource::generated, "flt", "flt", false, true},
    {"dell_smm", KeySource::generated, "flt", "flt", false, true},
    {"nct6*", KeySource::generated, "flt", "flt", true},
    {"it8*", KeySource::generated, "flt", "flt", true},
    {"w83*", KeySource::generated, "flt", "flt", true},
    {"f71*", KeySource::generated, "flt", "flt", true},
};
constexpr ChipKind otherChip = {"*"};

// Which group a made-up temperature key files under, by its chip and its label: the catalogue's group
// prefix. One table, first match wins. A label that names the processor or the graphics wins over
// the chip, so a board's or an embedded controller's CPU reading counts with the CPU.
struct GroupRule {
    std::string_view chip;   // pattern of the chip's name
    std::string_view label;  // pattern of the channel's label
    std::string_view prefix;
};
constexpr GroupRule groupRules[] = {
    {"*", "CPU*", "Tp"},
    {"*", "PECI Agent *", "Tp"},
    {"*", "Package id *", "Tp"},
    {"*", "Physical id *", "Tp"},
    {"*", "Core *", "Tp"},
    {"*", "Tctl", "Tp"},
    {"*", "Tdie", "Tp"},
    {"*", "Tccd*", "Tp"},
    {"*", "GPU*", "Tg"},
    {"*", "SYSTIN", "Tx"},
    {"*", "AUXTIN*", "Tx"},
    {"*", "PCH_*", "Tx"},
    {"*", "Ambient*", "Ta"},
    {"*", "SODIMM*", "Tm"},
    {"coretemp", "*", "Tp"},
    {"k10temp", "*", "Tp"},
    {"zenpower", "*", "Tp"},
    {"cpu_thermal", "*", "Tp"},
    {"amdgpu", "*", "Tg"},
    {"radeon", "*", "Tg"},
    {"nouveau", "*", "Tg"},
    {"i915", "*", "Tg"},
    {"xe", "*", "Tg"},
    {"jc42", "*", "Tm"},
    {"spd5118", "*", "Tm"},
    {"nvme", "*", "TH"},
    {"drivetemp", "*", "TH"},
    {"BAT*", "*", "TB"},
    {"*battery*", "*", "TB"},
    {"iwlwifi*", "*", "TW"},
    {"mt79*", "*", "TW"},
    {"ath*", "*", "TW"},
    {"acpitz", "*", "Ts"},
    {"thinkpad", "*", "Ts"},
    {"dell_smm", "*", "Ts"},
    {"*", "*", "Tx"},  // no group claims "Tx": the catalogue files it under "Other"
};
constexpr std::string_view batteryPrefix = "TB";

// A fan that an ACPI fan device repeats when an embedded controller reports the machine's fans.
constexpr std::string_view acpiFanChip = "acpi_fan";

// A Super-I/O input reading this much on its first reading has nothing wired to it; so does one at or
// above its own alarm limit, where that limit is one a board maker would set (a limit below this
// floor is an unset register, not a limit).
constexpr double unwiredReading = 100;
constexpr double plausibleLimitFloor = 50;

// The third and fourth characters of a made-up key: a chip's place among the chips of its group and
// a channel's place on its chip.
constexpr std::string_view ordinals = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr std::string_view systemPowerLabel = "Total System Power";

bool matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (matches(pattern.substr(1), name.substr(skip))) return true;
        }
        return false;
    }
    return !name.empty() && pattern.front() == name.front() && matches(pattern.substr(1), name.substr(1));
}

std::string_view groupPrefix(std::string_view chip, std::string_view label) {
    for (const auto& rule : groupRules) {
        if (matches(rule.chip, chip) && matches(rule.label, label)) return rule.prefix;
    }
    return "Tx";
}

// Runs of white space as one space, none at either end: applesmc pads its fan labels.
std::string collapsed(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const ChipKind& kindOf(const std::string& chipName) {
    for (const auto& kind : chipKinds) {
        if (matches(kind.pattern, chipName)) return kind;
    }
    return otherChip;
}

bool isControllerKey(std::string_view key) {
    return key.size() == 4 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// The controller key the device tree gives this channel: the first channel of the same kind whose
// label matches and that no earlier channel took.
const HwmonChip::DeviceTreeChannel* deviceTreeChannel(const HwmonChip& chip,
                                                      const HwmonChip::Feature& feature,
                                                      std::set<const HwmonChip::DeviceTreeChannel*>& used) {
    for (const auto& channel : chip.deviceTree) {
        if (channel.kind != feature.kind || used.count(&channel)) continue;
        if (channel.label == feature.label || channel.key == feature.label) {
            used.insert(&channel);
            return &channel;
        }
    }
    return nullptr;
}

// The key a controller chip itself gives a channel, if it is a usable one.
std::optional<std::string> controllerKey(const HwmonChip& chip, const ChipKind& kind,
                                         const HwmonChip::Feature& feature,
                                         std::set<const HwmonChip::DeviceTreeChannel*>& used) {
    std::string key;
    if (kind.keys == KeySource::label) {
        key = feature.label;
    } else if (kind.keys == KeySource::deviceTree) {
        const auto* channel = deviceTreeChannel(chip, feature, used);
        if (!channel) return std::nullopt;
        key = channel->key;
    } else {
        return std::nullopt;
    }
    if (!isControllerKey(key)) return std::nullopt;
    return key;
}

// The keys assigned so far, by name: every step sees which keys the steps before it took.
class KeySet {
public:
    bool taken(const std::string& key) const { return keys_.count(key) != 0; }

    void add(std::string key, std::string_view type, HwmonKey::Source source, std::size_t chip = 0,
             int handle = 0, double constant = 0) {
        add(HwmonKey{key, std::string(type), source, constant, chip, handle, {}, {}});
    }
    void add(HwmonKey entry) {
        std::string key = entry.key;
        keys_.emplace(std::move(key), std::move(entry));
    }

    // The first free key at or after the made-up key `prefix` + ordinals[chip] + ordinals[channel], so
    // that a controller key already in the table moves a made-up key aside instead of clashing.
    std::optional<std::string> madeUpKey(std::string_view prefix, std::size_t chip,
                                         std::size_t channel) const {
        const std::size_t base = ordinals.size();
        for (std::size_t at = chip * base + channel; at < base * base; ++at) {
            std::string key{prefix};
            key += ordinals[at / base];
            key += ordinals[at % base];
            if (!taken(key)) return key;
        }
        return std::nullopt;
    }

    std::optional<std::string> batteryKey(std::size_t& next) const {
        for (; next < ordinals.size(); ++next) {
            std::string key{batteryPrefix};
            key += ordinals[next];
            key += 'T';
            if (!taken(key)) return key;
        }
        return std::nullopt;
    }

    std::vector<HwmonKey> sortedByCode() && {
        std::vector<HwmonKey> out;
        out.reserve(keys_.size());
        for (auto& [key, entry] : keys_) out.push_back(std::move(entry));
        std::sort(out.begin(), out.end(), [](const HwmonKey& a, const HwmonKey& b) {
            return smc_encode::code(a.key) < smc_encode::code(b.key);
        });
        return out;
    }

private:
    std::map<std::string, HwmonKey> keys_;
};

using Kind = HwmonChip::Kind;
// A chip's channel that already has its key.
using Served = std::set<std::pair<std::size_t, const HwmonChip::Feature*>>;

}  // namespace

std::vector<std::size_t> HwmonKeyTable::stableOrder(const std::vector<HwmonChip>& chips,
                                                    std::size_t settled) {
    std::vector<std::size_t> order(chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) order[i] = i;
    const auto from = order.begin() + static_cast<std::ptrdiff_t>(std::min(settled, order.size()));
    std::stable_sort(from, order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = chips[a];
        const auto& y = chips[b];
        bool xController = kindOf(x.name).keys != KeySource::generated;
        bool yController = kindOf(y.name).keys != KeySource::generated;
        if (xController != yController) return xController;
        return std::tie(x.name, x.device, x.path) < std::tie(y.name, y.device, y.path);
    });
    return order;
}

namespace {

// The controllers' own temperature keys and their system power, first, so that made-up keys step aside
// for them. Returns the channels served.
Served addControllerKeys(const std::vector<HwmonChip>& chips, const std::vector<std::size_t>& order,
                         KeySet& table) {
    Served served;
    for (std::size_t c : order) {
        const auto& chip = chips[c];
        const auto& kind = kindOf(chip.name);
        if (kind.keys == KeySource::generated) continue;
        std::set<const HwmonChip::DeviceTreeChannel*> used;
        for (const auto& feature : chip.features) {
            if (!feature.input || feature.kind == Kind::fan) continue;
            auto key = controllerKey(chip, kind, feature, used);
            if (feature.kind == Kind::power) {
                bool systemPower = (key && *key == "PSTR") || feature.label == systemPowerLabel;
                if (systemPower && !table.taken("PSTR")) {
                    table.add("PSTR", "flt", HwmonKey::Source::reading, c, *feature.input);
                }
            } else if (key && key->front() == 'T' && !table.taken(*key)) {
                table.add(*key, kind.temperatureType, HwmonKey::Source::reading, c, *feature.input);
                served.emplace(c, &feature);
            }
        }
    }
    return served;
}

// How a chip is named beside its sensors: by its driver's name, with a number from the second chip of
// that name on ("nvme", "nvme 2"), in the stable order.
std::vector<std::string> chipNames(const std::vector<HwmonChip>& chips,
                                   const std::vector<std::size_t>& order) {
    std::vector<std::string> names(chips.size());
    std::map<std::string, int> seen;
    for (std::size_t c : order) {
        int n = ++seen[chips[c].name];
        names[c] = n == 1 ? chips[c].name : chips[c].name + " " + std::to_string(n);
    }
    return names;
}

// The driver's label (or the channel's own name where it has none, as `sensors` shows it), with the
// chip beside it unless the label names the sensor by itself.
std::string temperatureName(const ChipKind& kind, const std::string& chipName,
                            const HwmonChip::Feature& feature) {
    std::string label = collapsed(feature.label.empty() ? feature.name : feature.label);
    if (kind.namesItself) return label;
    return label + " · " + chipName;
}

// Made-up keys for every other temperature, grouped by chip and label and numbered per group in the
// stable chip order.
void addMadeUpTemperatures(const std::vector<HwmonChip>& chips, const std::vector<std::size_t>& order,
                           const Served& served, KeySet& table) {
    const auto names = chipNames(chips, order);
    std::map<std::string_view, std::size_t> chipsInGroup;
    std::size_t nextBattery = 0;
    for (std::size_t c : order) {
        const auto& chip = chips[c];
        const auto& kind = kindOf(chip.name);
        std::map<std::string_view, std::size_t> channels;  // this chip's channels so far, by group
        for (const auto& feature : chip.features) {
            if (feature.kind != Kind::temperature || !feature.input || served.count({c, &feature})) continue;
            std::string_view prefix = groupPrefix(chip.name, feature.label);
            std::size_t& channel = channels[prefix];
            auto key = prefix == batteryPrefix ? table.batteryKey(nextBattery)
                                               : table.madeUpKey(prefix, chipsInGroup[prefix], channel);
            ++channel;
            if (!key) continue;
            std::optional<double> unwiredFrom;
            if (kind.superIo) {
                unwiredFrom = unwiredReading;
                if (feature.limit && *feature.limit >= plausibleLimitFloor && *feature.limit < unwiredReading)
                    unwiredFrom = feature.limit;
            }
            table.add(HwmonKey{*key, std::string(kind.temperatureType), HwmonKey::Source::reading, 0, c,
                               *feature.input, temperatureName(kind, names[c], feature), unwiredFrom});
        }
        for (const auto& [prefix, count] : channels)
            if (count > 0) ++chipsInGroup[prefix];
    }
}

// "Fan 7" for the kernel's fan7, unless the driver (or sensors.conf) labels it.
std::string fanName(const HwmonChip::Feature& feature) {
    std::string label = collapsed(feature.label);
    if (!label.empty() && label != feature.name) return label;
    std::string number = feature.name.substr(std::min<std::size_t>(3, feature.name.size()));
    return "Fan " + number;
}

// Every fan in the stable chip order, up to the most the controller's keys can name, and their count.
// An ACPI fan device repeats a fan the embedded controller already reports, so it is left out then.
void addFans(const std::vector<HwmonChip>& chips, const std::vector<std::size_t>& order, KeySet& table) {
    bool controllerFans = std::any_of(chips.begin(), chips.end(), [](const HwmonChip& chip) {
        return kindOf(chip.name).embeddedController &&
               std::any_of(chip.features.begin(), chip.features.end(),
                           [](const auto& f) { return f.kind == Kind::fan && f.input; });
    });
    int fans = 0;
    for (std::size_t c : order) {
        const auto& kind = kindOf(chips[c].name);
        if (controllerFans && chips[c].name == acpiFanChip) continue;
        for (const auto& feature : chips[c].features) {
            if (feature.kind != Kind::fan || !feature.input || fans >= HwmonKeyTable::maxFans) continue;
            std::string f = "F" + std::to_string(fans);
            HwmonKey actual{
                f + "Ac", std::string(kind.fanType), HwmonKey::Source::reading, 0, c, *feature.input, {}, {}};
            // A controller's fans are its own keys, named as the controller names them.
            if (kind.keys == KeySource::generated) actual.name = fanName(feature);
            table.add(std::move(actual));
            if (feature.min) table.add(f + "Mn", kind.fanType, HwmonKey::Source::reading, c, *feature.min);
            if (feature.max) table.add(f + "Mx", kind.fanType, HwmonKey::Source::reading, c, *feature.max);
            ++fans;
        }
    }
    table.add("FNum", "ui8", HwmonKey::Source::constant, 0, 0, fans);
}

}  // namespace

HwmonKeyTable HwmonKeyTable::from(const std::vector<HwmonChip>& chips, bool batteryPower,
                                  std::size_t settled) {
    const auto order = stableOrder(chips, settled);
    KeySet table;
    const Served served = addControllerKeys(chips, order, table);
    addMadeUpTemperatures(chips, order, served, table);
    addFans(chips, order, table);
    // Without a controller's figure, the battery's discharge is the whole machine's draw while on
    // battery; a chip's own power (a CPU package, a GPU) never is.
    if (batteryPower && !table.taken("PSTR")) table.add("PSTR", "flt", HwmonKey::Source::batteryPower);

    HwmonKeyTable result;
    result.keys_ = std::move(table).sortedByCode();
    return result;
}

const HwmonKey* HwmonKeyTable::find(std::string_view key) const {
    auto it = std::find_if(keys_.begin(), keys_.end(), [key](const HwmonKey& k) { return k.key == key; });
    return it == keys_.end() ? nullptr : &*it;
}

}  // namespace kestrune
