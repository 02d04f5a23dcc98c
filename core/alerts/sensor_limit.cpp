/*
 * Checks sensor limits and converts them between memory and the string array kept in the user
 * defaults. Reading skips an entry that fails a check; writing reads the whole set, changes one
 * entry and stores the set again, so an entry that reading skipped is gone from the settings after
 * the next write that stores.
 */
#include "core/alerts/sensor_limit.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/model/by_sensor.h"

namespace kestrune {

bool SensorLimit::usable() const {
    if (below) return value > 0 && value <= highestSpeed;  // false for a value that is not a number
    return value >= lowestTemperature && value <= highestTemperature;
}

namespace StoredSensorLimits {
namespace {

constexpr const char* above = "above";
constexpr const char* underneath = "below";

// Indexes two fields without checking, so the caller must pass at least two.
std::optional<SensorLimit> parsed(const std::vector<std::string>& fields) {
    SensorLimit limit;
    if (fields[0] == underneath)
        limit.below = true;
    else if (fields[0] != above)
        return std::nullopt;
    const std::string& number = fields[1];
    const char* end = number.data() + number.size();
    const auto [at, error] = std::from_chars(number.data(), end, limit.value);
    // For "abc" nothing is parsed and the value stays 0, which would pass as a temperature, so the
    // error has to be tested too. Comparing with the end refuses "70x", where parsing stops at the
    // x.
    if (error != std::errc() || at != end || !limit.usable()) return std::nullopt;
    return limit;
}

std::vector<std::string> fieldsOf(const SensorLimit& limit) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", limit.value);  // reads back as the same value
    return {limit.below ? underneath : above, number};
}

}  // namespace

SensorLimits read(UserDefaults& defaults) {
    SensorLimits out;
    for (const auto& [identity, fields] : BySensor::read(defaults.stringArray(key), 2))
        if (auto limit = parsed(fields)) out.emplace(identity, *limit);
    return out;
}

bool write(UserDefaults& defaults, const std::string& identity, const std::optional<SensorLimit>& limit) {
    if (!BySensor::usableIdentity(identity) || (limit && !limit->usable())) return false;
    SensorLimits limits = read(defaults);
    if (limit) {
        // Only a new identity counts against the limit of entries; an existing one can still be
        // changed when the set is full.
        if (!limits.count(identity) && limits.size() >= BySensor::entryLimit) return false;
        limits[identity] = *limit;
    } else if (!limits.erase(identity)) {
        // There was nothing to remove, so the settings stay untouched and the call still succeeds.
        return true;
    }
    std::map<std::string, std::vector<std::string>> entries;
    for (const auto& [id, kept] : limits) entries.emplace(id, fieldsOf(kept));
    defaults.setStringArray(key, BySensor::write(entries));
    return true;
}

}  // namespace StoredSensorLimits
}  // namespace kestrune
