#include "platform/hwmon/hwmon_key_table.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

// Where a chip's keys come from: made up from its kind, or the controller's own keys, which the
// kernel's applesmc driver gives as temperature labels and the device tree names for macsmc_hwmon.
enum class KeySource { generated, label, deviceTree };

struct ChipKind {
    std::string_view pattern;  // the chip's name; '*' stands for any run of characters
    std::string_view prefix;   // the catalogue's group prefix of its temperatures
    KeySource keys = KeySource::generated;
    std::string_view temperatureType = "flt";
    std::string_view fanType = "flt";
};

// The one table that says which chip's temperatures belong to which group, first match wins. The
// controllers' own keys keep the types those controllers use; everything else is served as "flt",
// which carries any reading, absurd ones included, for the sampler's ranges to judge.
constexpr ChipKind chipKinds[] = {
    {"applesmc", "Tx", KeySource::label, "sp78", "fpe2"},
    {"macsmc_hwmon", "Tx", KeySource::deviceTree},
    {"coretemp", "Tp"},
    {"k10temp", "Tp"},
    {"zenpower", "Tp"},
    {"cpu_thermal", "Tp"},
    {"amdgpu", "Tg"},
    {"nouveau", "Tg"},
    {"i915", "Tg"},
    {"xe", "Tg"},
    {"jc42", "Tm"},
    {"spd5118", "Tm"},
    {"nvme", "TH"},
    {"drivetemp", "TH"},
    {"BAT*", "TB"},
    {"*battery*", "TB"},
    {"iwlwifi*", "TW"},
    {"mt79*", "TW"},
    {"ath*", "TW"},
    {"acpitz", "Ts"},
    {"thinkpad", "Ts"},
    {"dell_smm", "Ts"},
};
// A prefix no group claims: the catalogue files these under "Other".
constexpr ChipKind otherChip = {"*", "Tx"};
constexpr std::string_view batteryPrefix = "TB";

// The third and fourth characters of a made-up key: a chip's place among the chips of its group and
// a channel's place on its chip.
constexpr std::string_view ordinals = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr std::string_view systemPowerLabel = "Total System Power";

// The float next to `value` on the side away from zero. Readings come in thousandths, and one ending
// in 5 hundredths (every NVMe drive's, 38.85) must still round up to one decimal after the trip
// through a float; the nearest float (38.8499985) would round down.
float awayFromZero(double value) {
    float f = static_cast<float>(value);
    if (std::isfinite(f) && std::abs(static_cast<double>(f)) < std::abs(value)) {
        f = std::nextafter(f, value > 0 ? HUGE_VALF : -HUGE_VALF);
    }
    return f;
}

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

class TableBuilder {
public:
    bool taken(const std::string& key) const { return keys_.count(key) != 0; }

    void add(std::string key, std::string_view type, HwmonKey::Source source, std::size_t chip = 0,
             int handle = 0, double constant = 0) {
        HwmonKey entry;
        entry.code = smc_encode::code(key);
        entry.key = std::move(key);
        entry.type = std::string(type);
        entry.source = source;
        entry.chip = chip;
        entry.handle = handle;
        entry.constant = constant;
        keys_.emplace(entry.key, std::move(entry));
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

    std::vector<HwmonKey> sorted() && {
        std::vector<HwmonKey> out;
        out.reserve(keys_.size());
        for (auto& [key, entry] : keys_) out.push_back(std::move(entry));
        std::sort(out.begin(), out.end(),
                  [](const HwmonKey& a, const HwmonKey& b) { return a.code < b.code; });
        return out;
    }

    std::size_t size() const { return keys_.size(); }

private:
    std::map<std::string, HwmonKey> keys_;
};

}  // namespace

HwmonKeyTable HwmonKeyTable::from(const std::vector<HwmonChip>& chips, bool batteryPower) {
    // A stable order that does not depend on how the kernel numbered the hwmon folders: controllers
    // first (their fans are the controller's own), then by name and by the device behind the chip.
    std::vector<std::size_t> order(chips.size());
    for (std::size_t i = 0; i < chips.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = chips[a];
        const auto& y = chips[b];
        bool xController = kindOf(x.name).keys != KeySource::generated;
        bool yController = kindOf(y.name).keys != KeySource::generated;
        if (xController != yController) return xController;
        return std::tie(x.name, x.device, x.path) < std::tie(y.name, y.device, y.path);
    });

    TableBuilder table;
    using Kind = HwmonChip::Kind;

    // The controllers' own keys first, so that made-up keys step aside for them.
    std::set<std::pair<std::size_t, const HwmonChip::Feature*>> served;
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

    // Made-up keys for every other temperature, numbered per group in the stable chip order.
    std::map<std::string_view, std::size_t> chipsInGroup;
    std::size_t nextBattery = 0;
    for (std::size_t c : order) {
        const auto& chip = chips[c];
        const auto& kind = kindOf(chip.name);
        std::string_view prefix = kind.prefix;
        std::size_t chipOrdinal = chipsInGroup[prefix];
        std::size_t channel = 0;
        for (const auto& feature : chip.features) {
            if (feature.kind != Kind::temperature || !feature.input || served.count({c, &feature})) continue;
            auto key = prefix == batteryPrefix ? table.batteryKey(nextBattery)
                                               : table.madeUpKey(prefix, chipOrdinal, channel);
            ++channel;
            if (!key) continue;
            table.add(*key, kind.temperatureType, HwmonKey::Source::reading, c, *feature.input);
        }
        if (channel > 0) ++chipsInGroup[prefix];
    }

    int fans = 0;
    for (std::size_t c : order) {
        const auto& kind = kindOf(chips[c].name);
        for (const auto& feature : chips[c].features) {
            if (feature.kind != Kind::fan || !feature.input || fans >= maxFans) continue;
            std::string f = "F" + std::to_string(fans);
            table.add(f + "Ac", kind.fanType, HwmonKey::Source::reading, c, *feature.input);
            if (feature.min) table.add(f + "Mn", kind.fanType, HwmonKey::Source::reading, c, *feature.min);
            if (feature.max) table.add(f + "Mx", kind.fanType, HwmonKey::Source::reading, c, *feature.max);
            ++fans;
        }
    }

    // Without a controller's figure, the battery's discharge is the whole machine's draw while on
    // battery; a chip's own power (a CPU package, a GPU) never is.
    if (batteryPower && !table.taken("PSTR")) table.add("PSTR", "flt", HwmonKey::Source::batteryPower);
    table.add("FNum", "ui8", HwmonKey::Source::constant, 0, 0, fans);
    table.add("#KEY", "ui32", HwmonKey::Source::constant, 0, 0, static_cast<double>(table.size() + 1));

    HwmonKeyTable result;
    result.keys_ = std::move(table).sorted();
    return result;
}

const HwmonKey* HwmonKeyTable::find(std::uint32_t code) const {
    auto it = std::lower_bound(keys_.begin(), keys_.end(), code,
                               [](const HwmonKey& k, std::uint32_t c) { return k.code < c; });
    return it != keys_.end() && it->code == code ? &*it : nullptr;
}

std::uint32_t HwmonKeyTable::dataSize(std::string_view type) {
    if (type == "flt" || type == "ui32") return 4;
    if (type == "sp78" || type == "fpe2") return 2;
    if (type == "ui8") return 1;
    return 0;
}

std::optional<std::vector<std::uint8_t>> HwmonKeyTable::encode(std::string_view type,
                                                               std::optional<double> value) {
    if (!value) return std::nullopt;
    double v = *value;
    auto wholeIn = [v](double max) { return v >= 0 && v <= max && std::floor(v) == v; };
    if (type == "flt") return smc_encode::flt(awayFromZero(v));
    if (type == "sp78" && v >= -128 && v < 128) return smc_encode::sp78(v);
    if (type == "fpe2" && v >= 0 && v < 16384) return smc_encode::fpe2(v);
    if (type == "ui8" && wholeIn(255)) return smc_encode::ui8(static_cast<std::uint8_t>(v));
    if (type == "ui32" && wholeIn(4294967295.0)) return smc_encode::ui32(static_cast<std::uint32_t>(v));
    return std::nullopt;
}

}  // namespace kestrune
