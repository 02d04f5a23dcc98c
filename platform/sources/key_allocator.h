#pragma once
// The four-character keys earlier versions served each offered reading under, over every source at
// once, so that settings and history they wrote can be upgraded to the sensors' identities on the
// machine that wrote them (nothing reads a sensor by these keys any more). A pure function of the
// offers, as those versions computed it: a controller's own key is kept, made-up keys start with their
// group's prefix (SensorGroup::keyPrefix) and are numbered by unit and channel, fans are numbered in
// offer order, and the whole machine's power is "PSTR".
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sources/sensor_source.h"

namespace kestrune {

struct AllocatedKey {
    std::string key;   // four characters
    std::string type;  // "flt", "sp78", "fpe2" or "ui8"
    // Which source reads it, by its place in the list given to allocate(); none for a constant.
    std::optional<std::size_t> source{};
    std::size_t sensor = 0;  // its place in that source's offer
    double constant = 0;     // "FNum"
    std::string name{};      // the offered name of a made-up key
    std::optional<double> unwiredFrom{};
    bool shareOnly = false;  // a fan read as a percentage of its maximum
};

class KeyAllocation {
public:
    // Fans past this many would need five-character keys, which the controller cannot tell apart.
    static constexpr int maxFans = 10;

    KeyAllocation() = default;
    // `offers`: each source's offer, in the order the sources are wired; earlier sources' sensors are
    // numbered first.
    static KeyAllocation of(const std::vector<const std::vector<OfferedSensor>*>& offers);

    // Sorted by code, as a controller keeps its table; the key table that serves them adds "#KEY".
    const std::vector<AllocatedKey>& keys() const { return keys_; }
    const AllocatedKey* find(std::string_view key) const;
    // Whether anything is served beyond "FNum".
    bool hasSensor() const { return keys_.size() > 1; }

private:
    std::vector<AllocatedKey> keys_;
};

// Each earlier key that named a temperature, with the identity of its sensor now: `offer` is every
// source's offer one after the other, the source at `starts[s]` first (fan limits by their place in
// the whole offer). Keys that stay the same (a controller's own) are left out.
std::map<std::string, std::string> legacyKeyMap(const std::vector<OfferedSensor>& offer,
                                                const std::vector<std::size_t>& starts);

}  // namespace kestrune
