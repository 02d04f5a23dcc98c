#include "platform/sources/key_allocator.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

using Kind = OfferedSensor::Kind;

// The third and fourth characters of a made-up key: a unit's place among the units of its group and
// a channel's place on its unit.
constexpr std::string_view ordinals = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The keys assigned so far, by name: every step sees which keys the steps before it took.
class KeySet {
public:
    bool taken(const std::string& key) const { return keys_.count(key) != 0; }

    void add(AllocatedKey entry) {
        std::string key = entry.key;
        keys_.emplace(std::move(key), std::move(entry));
    }
    void add(std::string key, const OfferedSensor& sensor, std::size_t source, std::size_t place) {
        add(AllocatedKey{std::move(key), sensor.type, source, place, 0, {}, {}});
    }

    // The first free key at or after the made-up key `prefix` + ordinals[unit] + ordinals[channel], so
    // that a controller key already in the table moves a made-up key aside instead of clashing.
    std::optional<std::string> madeUpKey(std::string_view prefix, std::size_t unit,
                                         std::size_t channel) const {
        const std::size_t base = ordinals.size();
        for (std::size_t at = unit * base + channel; at < base * base; ++at) {
            std::string key{prefix};
            key += ordinals[at / base];
            key += ordinals[at % base];
            if (!taken(key)) return key;
        }
        return std::nullopt;
    }

    // Batteries are numbered on across units, "TB0T", "TB1T", as a controller numbers its own.
    std::optional<std::string> batteryKey(std::size_t& next) const {
        for (; next < ordinals.size(); ++next) {
            std::string key{SensorGroup(SensorGroup::battery).keyPrefix()};
            key += ordinals[next];
            key += 'T';
            if (!taken(key)) return key;
        }
        return std::nullopt;
    }

    std::vector<AllocatedKey> sortedByCode() && {
        std::vector<AllocatedKey> out;
        out.reserve(keys_.size());
        for (auto& [key, entry] : keys_) out.push_back(std::move(entry));
        std::sort(out.begin(), out.end(), [](const AllocatedKey& a, const AllocatedKey& b) {
            return smc_encode::code(a.key) < smc_encode::code(b.key);
        });
        return out;
    }

private:
    std::map<std::string, AllocatedKey> keys_;
};

using Offers = std::vector<const std::vector<OfferedSensor>*>;
using Place = std::pair<std::size_t, std::size_t>;  // source, sensor

// The controllers' own temperature keys and their system power, first, so that made-up keys step aside
// for them. Returns the sensors served.
std::set<Place> addControllerKeys(const Offers& offers, KeySet& table) {
    std::set<Place> served;
    for (std::size_t s = 0; s < offers.size(); ++s) {
        for (std::size_t i = 0; i < offers[s]->size(); ++i) {
            const OfferedSensor& sensor = (*offers[s])[i];
            if (!sensor.controllerKey) continue;
            if (sensor.kind == Kind::systemPower) {
                if (!table.taken("PSTR")) table.add("PSTR", sensor, s, i);
                served.emplace(s, i);
            } else if (sensor.kind == Kind::temperature && sensor.controllerKey->front() == 'T' &&
                       !table.taken(*sensor.controllerKey)) {
                table.add(*sensor.controllerKey, sensor, s, i);
                served.emplace(s, i);
            }
        }
    }
    return served;
}

// Made-up keys for every other temperature, numbered per group in offer order: a unit's place among
// the units with a sensor in that group, and the sensor's place among its unit's.
void addMadeUpTemperatures(const Offers& offers, const std::set<Place>& served, KeySet& table) {
    std::map<std::string_view, std::size_t> unitsInGroup;
    std::map<std::string_view, std::size_t> channels;  // the current unit's channels so far, by group
    auto unitDone = [&] {
        for (const auto& [prefix, count] : channels)
            if (count > 0) ++unitsInGroup[prefix];
        channels.clear();
    };
    std::size_t nextBattery = 0;
    for (std::size_t s = 0; s < offers.size(); ++s) {
        const auto& offer = *offers[s];
        for (std::size_t i = 0; i < offer.size(); ++i) {
            const OfferedSensor& sensor = offer[i];
            if (i > 0 && offer[i - 1].unit != sensor.unit) unitDone();
            if (sensor.kind != Kind::temperature || served.count({s, i})) continue;
            const std::string_view prefix = sensor.group.keyPrefix();
            std::size_t& channel = channels[prefix];
            auto key = sensor.group == SensorGroup::battery
                           ? table.batteryKey(nextBattery)
                           : table.madeUpKey(prefix, unitsInGroup[prefix], channel);
            ++channel;
            if (!key) continue;
            table.add(AllocatedKey{*key, sensor.type, s, i, 0, sensor.name, sensor.unwiredFrom});
        }
        unitDone();
    }
}

// Every fan in offer order, up to the most the controller's keys can name, with its limits, and their
// count.
void addFans(const Offers& offers, KeySet& table) {
    int fans = 0;
    for (std::size_t s = 0; s < offers.size(); ++s) {
        const auto& offer = *offers[s];
        for (std::size_t i = 0; i < offer.size() && fans < KeyAllocation::maxFans; ++i) {
            if (offer[i].kind != Kind::fan) continue;
            const std::string f = "F" + std::to_string(fans++);
            table.add(AllocatedKey{f + "Ac", offer[i].type, s, i, 0, offer[i].name, {}, offer[i].shareOnly});
            for (std::size_t l = 0; l < offer.size(); ++l) {
                if (offer[l].limits != i) continue;
                if (offer[l].kind == Kind::fanMinimum) table.add(f + "Mn", offer[l], s, l);
                if (offer[l].kind == Kind::fanMaximum) table.add(f + "Mx", offer[l], s, l);
            }
        }
    }
    table.add(AllocatedKey{"FNum", "ui8", std::nullopt, 0, static_cast<double>(fans), {}, {}});
}

// Without a controller's figure, the first other source of the whole machine's draw (the battery's
// discharge, while on battery) stands for it.
void addSystemPower(const Offers& offers, KeySet& table) {
    for (std::size_t s = 0; s < offers.size() && !table.taken("PSTR"); ++s) {
        for (std::size_t i = 0; i < offers[s]->size(); ++i) {
            const OfferedSensor& sensor = (*offers[s])[i];
            if (sensor.kind != Kind::systemPower || sensor.controllerKey) continue;
            table.add("PSTR", sensor, s, i);
            break;
        }
    }
}

}  // namespace

KeyAllocation KeyAllocation::of(const Offers& offers) {
    KeySet table;
    const auto served = addControllerKeys(offers, table);
    addMadeUpTemperatures(offers, served, table);
    addFans(offers, table);
    addSystemPower(offers, table);
    KeyAllocation result;
    result.keys_ = std::move(table).sortedByCode();
    return result;
}

const AllocatedKey* KeyAllocation::find(std::string_view key) const {
    auto it = std::find_if(keys_.begin(), keys_.end(), [key](const AllocatedKey& k) { return k.key == key; });
    return it == keys_.end() ? nullptr : &*it;
}

std::map<std::string, std::string> legacyKeyMap(const std::vector<OfferedSensor>& offer,
                                                const std::vector<std::size_t>& starts) {
    // Each source's own offer, its fans' limits by their place in it, as the allocator was given them.
    std::vector<std::vector<OfferedSensor>> offers;
    for (std::size_t s = 0; s < starts.size(); ++s) {
        const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : offer.size();
        std::vector<OfferedSensor> own(offer.begin() + static_cast<std::ptrdiff_t>(starts[s]),
                                       offer.begin() + static_cast<std::ptrdiff_t>(end));
        for (auto& sensor : own)
            if (sensor.kind == Kind::fanMinimum || sensor.kind == Kind::fanMaximum)
                sensor.limits -= starts[s];
        offers.push_back(std::move(own));
    }
    Offers pointers;
    for (const auto& own : offers) pointers.push_back(&own);
    std::map<std::string, std::string> out;
    const KeyAllocation allocation = KeyAllocation::of(pointers);
    for (const AllocatedKey& key : allocation.keys()) {
        if (!key.source) continue;
        const OfferedSensor& sensor = offers[*key.source][key.sensor];
        if (sensor.kind != Kind::temperature || key.key == sensor.id) continue;
        out.emplace(key.key, sensor.id);
    }
    return out;
}

}  // namespace kestrune
