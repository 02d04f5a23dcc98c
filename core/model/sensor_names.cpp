/*
 * Keeps user-given sensor names as a list of strings in the defaults, and lets none in or out that
 * fails the name rules. A name is checked by decoding its UTF-8, so its length counts characters
 * rather than bytes. Both directions apply the same check, and a change reads the stored list,
 * edits the map and stores the whole list again, so entries the reading refused are gone after the
 * next write.
 */
#include "core/model/sensor_names.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/by_sensor.h"

namespace kestrune::StoredSensorNames {
namespace {

// The characters of valid UTF-8, or none when it is not: no overlong forms, surrogates or values
// past U+10FFFF.
std::optional<std::vector<char32_t>> decoded(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xe  ? 3
                             : (lead >> 3) == 0x1e ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // Keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for lengths 2 to 4. The bytes c2
        // b0 give 2, then 2 << 6 | 0x30 = 0xb0.
        char32_t c = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            c = c << 6 | (next & 0x3f);
        }
        // The smallest value that needs each length, indexed by it: c0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
        out.push_back(c);
        i += length;
    }
    return out;
}

bool control(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::string trimmed(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

bool usableName(std::string_view name) {
    // A character takes at most four bytes, so anything over 256 bytes is refused before it is
    // decoded.
    if (name.empty() || name.size() > nameLength * 4 || trimmed(name).empty()) return false;
    const auto characters = decoded(name);
    if (!characters || characters->size() > nameLength) return false;
    for (char32_t c : *characters)
        if (control(c)) return false;
    return true;
}

SensorNames read(UserDefaults& defaults) {
    SensorNames out;
    for (const auto& [identity, fields] : BySensor::read(defaults.stringArray(key), 1))
        if (usableName(fields[0])) out.emplace(identity, trimmed(fields[0]));
    return out;
}

bool write(UserDefaults& defaults, const std::string& identity, std::string_view name) {
    const std::string given = trimmed(name);
    if (!BySensor::usableIdentity(identity) || (!given.empty() && !usableName(given))) return false;
    SensorNames names = read(defaults);
    if (!given.empty()) {
        // At the limit a sensor that already has a name can still be renamed; only a new entry is
        // refused.
        if (!names.count(identity) && names.size() >= BySensor::entryLimit) return false;
        names[identity] = given;
    } else if (!names.erase(identity)) {
        // No name was stored for this sensor, so the request already holds and nothing is written.
        return true;
    }
    std::map<std::string, std::vector<std::string>> entries;
    for (const auto& [id, kept] : names) entries.emplace(id, std::vector<std::string>{kept});
    defaults.setStringArray(key, BySensor::write(entries));
    return true;
}

}  // namespace kestrune::StoredSensorNames
