#include "platform/hwmon/hwmon_offer.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/battery/battery_source.h"
#include "platform/sources/key_allocator.h"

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

// Which group a temperature files under, by its chip and its label. One table, first match wins. A
// label that names the processor or the graphics wins over the chip, so a board's or an embedded
// controller's CPU reading counts with the CPU.
struct GroupRule {
    std::string_view chip;   // pattern of the chip's name
    std::string_view label;  // pattern of the channel's label
    SensorGroup::Case group;
};
constexpr GroupRule groupRules[] = {
    {"*", "CPU*", SensorGroup::cpu},
    {"*", "PECI Agent *", SensorGroup::cpu},
    {"*", "Package id *", SensorGroup::cpu},
    {"*", "Physical id *", SensorGroup::cpu},
    {"*", "Core *", SensorGroup::cpu},
    {"*", "Tctl", SensorGroup::cpu},
    {"*", "Tdie", SensorGroup::cpu},
    {"*", "Tccd*", SensorGroup::cpu},
    {"*", "GPU*", SensorGroup::gpu},
    {"*", "SYSTIN", SensorGroup::other},
    {"*", "AUXTIN*", SensorGroup::other},
    {"*", "PCH_*", SensorGroup::other},
    {"*", "Ambient*", SensorGroup::airflow},
    {"*", "SODIMM*", SensorGroup::memory},
    {"coretemp", "*", SensorGroup::cpu},
    {"k10temp", "*", SensorGroup::cpu},
    {"zenpower", "*", SensorGroup::cpu},
    {"cpu_thermal", "*", SensorGroup::cpu},
    {"amdgpu", "*", SensorGroup::gpu},
    {"radeon", "*", SensorGroup::gpu},
    {"nouveau", "*", SensorGroup::gpu},
    {"i915", "*", SensorGroup::gpu},
    {"xe", "*", SensorGroup::gpu},
    {"jc42", "*", SensorGroup::memory},
    {"spd5118", "*", SensorGroup::memory},
    {"nvme", "*", SensorGroup::storage},
    {"drivetemp", "*", SensorGroup::storage},
    {"BAT*", "*", SensorGroup::battery},
    {"*battery*", "*", SensorGroup::battery},
    {"iwlwifi*", "*", SensorGroup::wireless},
    {"mt79*", "*", SensorGroup::wireless},
    {"ath*", "*", SensorGroup::wireless},
    {"acpitz", "*", SensorGroup::chassis},
    {"thinkpad", "*", SensorGroup::chassis},
    {"dell_smm", "*", SensorGroup::chassis},
};

// A fan that an ACPI fan device repeats when an embedded controller reports the machine's fans.
constexpr std::string_view acpiFanChip = "acpi_fan";

// A Super-I/O input reading this much on its first reading has nothing wired to it; so does one at or
// above its own alarm limit, where that limit is one a board maker would set (a limit below this
// floor is an unset register, not a limit).
constexpr double unwiredReading = 100;
constexpr double plausibleLimitFloor = 50;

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

SensorGroup groupOf(std::string_view chip, std::string_view label) {
    for (const auto& rule : groupRules) {
        if (matches(rule.chip, chip) && matches(rule.label, label)) return rule.group;
    }
    return SensorGroup::other;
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

// How a chip is named beside its sensors: a drive's by its model, which the user knows it by, any other
// by its driver's name; with a number from the second chip of that name on ("nvme", "nvme 2",
// "Samsung SSD 980 PRO 1TB 2"), in the stable order, so that two drives of one model stay apart.
std::vector<std::string> chipNames(const std::vector<HwmonChip>& chips,
                                   const std::vector<std::size_t>& order) {
    std::vector<std::string> names(chips.size());
    std::map<std::string, int> seen;
    for (std::size_t c : order) {
        const std::string& name = chips[c].model.empty() ? chips[c].name : chips[c].model;
        int n = ++seen[name];
        names[c] = n == 1 ? name : name + " " + std::to_string(n);
    }
    return names;
}

// The driver's label (or the channel's own name where it has none, as `sensors` shows it), with the
// chip beside it unless the label names the sensor by itself. A drive is its model, with the label
// after it where the drive has more than one sensor ("Samsung SSD 980 PRO 1TB · Composite").
std::string temperatureName(const ChipKind& kind, const HwmonChip& chip, const std::string& chipName,
                            const HwmonChip::Feature& feature) {
    std::string label = collapsed(feature.label.empty() ? feature.name : feature.label);
    if (!chip.model.empty()) {
        const auto temperatures =
            std::count_if(chip.features.begin(), chip.features.end(),
                          [](const auto& f) { return f.kind == HwmonChip::Kind::temperature && f.input; });
        return temperatures > 1 ? chipName + " · " + label : chipName;
    }
    if (kind.namesItself) return label;
    return label + " · " + chipName;
}

// "Fan 7" for the kernel's fan7, unless the driver (or sensors.conf) labels it.
std::string fanName(const HwmonChip::Feature& feature) {
    std::string label = collapsed(feature.label);
    if (!label.empty() && label != feature.name) return label;
    std::string number = feature.name.substr(std::min<std::size_t>(3, feature.name.size()));
    return "Fan " + number;
}

// The chip's name and the device behind it: what tells one chip from another across boots and
// hardware changes ("nvme@0000:03:00.0"). A chip with no device is "virtual"; two of one name are told
// apart by the provider.
std::string chipId(const HwmonChip& chip) {
    if (!chip.address.empty()) return chip.name + "@" + chip.address;
    const auto slash = chip.device.rfind('/');
    return chip.name + "@" + (chip.device.empty() ? "virtual" : chip.device.substr(slash + 1));
}

using Kind = HwmonChip::Kind;

// An ACPI fan device repeats a fan that an embedded controller already reports.
bool controllerReportsFans(const std::vector<HwmonChip>& chips) {
    return std::any_of(chips.begin(), chips.end(), [](const HwmonChip& chip) {
        return kindOf(chip.name).embeddedController &&
               std::any_of(chip.features.begin(), chip.features.end(),
                           [](const auto& f) { return f.kind == Kind::fan && f.input; });
    });
}

}  // namespace

std::vector<std::size_t> HwmonOffer::stableOrder(const std::vector<HwmonChip>& chips, std::size_t settled) {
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

HwmonOffer HwmonOffer::of(const std::vector<HwmonChip>& chips, std::size_t settled) {
    HwmonOffer out;
    const auto order = stableOrder(chips, settled);
    const auto names = chipNames(chips, order);
    const bool controllerFans = controllerReportsFans(chips);
    std::set<std::string> ownKeys;  // the controllers' temperature keys offered so far
    std::size_t unit = 0;
    for (std::size_t c : order) {
        const HwmonChip& chip = chips[c];
        const ChipKind& kind = kindOf(chip.name);
        const std::string id = chipId(chip);
        std::set<const HwmonChip::DeviceTreeChannel*> used;
        auto offer = [&](OfferedSensor sensor, int handle, std::string_view suffix = {}) {
            // A controller's own key is who the sensor is on every machine with that controller.
            sensor.id =
                sensor.controllerKey ? *sensor.controllerKey : id + "/" + sensor.id + std::string(suffix);
            sensor.driver = chip.name;
            sensor.device = chip.device;
            sensor.unit = unit;
            out.sensors.push_back(std::move(sensor));
            out.places.push_back({c, handle});
            return out.sensors.size() - 1;
        };
        for (const auto& feature : chip.features) {
            if (!feature.input) continue;
            OfferedSensor sensor;
            sensor.id = feature.name;
            if (feature.kind == Kind::power) {
                // A chip's own power (a CPU package, a GPU) is never the whole machine's.
                if (kind.keys == KeySource::generated) continue;
                auto key = controllerKey(chip, kind, feature, used);
                if (!((key && *key == "PSTR") || feature.label == systemPowerLabel)) continue;
                sensor.kind = OfferedSensor::Kind::systemPower;
                sensor.controllerKey = "PSTR";
                offer(std::move(sensor), *feature.input);
            } else if (feature.kind == Kind::temperature) {
                sensor.group = groupOf(chip.name, feature.label);
                sensor.name = temperatureName(kind, chip, names[c], feature);
                sensor.type = kind.temperatureType;
                // A controller's own key is named by the catalogue and filed by the key, as on the
                // controller itself; a key already taken is an ordinary channel of its chip.
                if (auto key = controllerKey(chip, kind, feature, used);
                    key && key->front() == 'T' && ownKeys.insert(*key).second) {
                    sensor.controllerKey = key;
                    sensor.group = SensorGroup::of(*key);
                    sensor.name.clear();
                }
                if (kind.superIo) {
                    sensor.unwiredFrom = unwiredReading;
                    if (feature.limit && *feature.limit >= plausibleLimitFloor &&
                        *feature.limit < unwiredReading)
                        sensor.unwiredFrom = feature.limit;
                }
                offer(std::move(sensor), *feature.input);
            } else {
                if (controllerFans && chip.name == acpiFanChip) continue;
                sensor.kind = OfferedSensor::Kind::fan;
                sensor.type = kind.fanType;
                // A controller's fans are its own keys, named as the controller names them.
                if (kind.keys == KeySource::generated) sensor.name = fanName(feature);
                const std::size_t fan = offer(sensor, *feature.input);
                for (auto [handle, limitKind, suffix] :
                     {std::tuple{feature.min, OfferedSensor::Kind::fanMinimum, "_min"},
                      std::tuple{feature.max, OfferedSensor::Kind::fanMaximum, "_max"}}) {
                    if (!handle) continue;
                    OfferedSensor limit;
                    limit.id = feature.name;
                    limit.kind = limitKind;
                    limit.type = kind.fanType;
                    limit.limits = fan;
                    offer(std::move(limit), *handle, suffix);
                }
            }
        }
        ++unit;
    }
    return out;
}

HwmonKeyTable HwmonKeyTable::from(const std::vector<HwmonChip>& chips, bool batteryPower,
                                  std::size_t settled) {
    const HwmonOffer offer = HwmonOffer::of(chips, settled);
    std::vector<OfferedSensor> battery;
    if (batteryPower) battery.push_back(BatterySource::offer());
    const auto allocation = KeyAllocation::of({&offer.sensors, &battery});
    HwmonKeyTable table;
    for (const AllocatedKey& key : allocation.keys()) {
        HwmonKey k{key.key,  key.type,       HwmonKey::Source::constant, key.constant, 0, 0,
                   key.name, key.unwiredFrom};
        if (key.source == std::size_t{0}) {
            k.source = HwmonKey::Source::reading;
            k.chip = offer.places[key.sensor].chip;
            k.handle = offer.places[key.sensor].handle;
        } else if (key.source) {
            k.source = HwmonKey::Source::batteryPower;
        }
        table.keys_.push_back(std::move(k));
    }
    return table;
}

const HwmonKey* HwmonKeyTable::find(std::string_view key) const {
    auto it = std::find_if(keys_.begin(), keys_.end(), [key](const HwmonKey& k) { return k.key == key; });
    return it == keys_.end() ? nullptr : &*it;
}

}  // namespace kestrune
