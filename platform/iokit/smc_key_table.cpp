/*
 * Holds a fixed list of keys, laid out once in the constructor, and answers by position or by code
 * from it. A numeric entry wraps its callback in a closure that calls it and encodes the number at
 * each read, so type and size are settled up front while the bytes are fresh. Codes from
 * keyAtIndex() are what keyInfo() and readValue() take, and both of those look them up through
 * find().
 */
#include "platform/iokit/smc_key_table.h"

#include <cmath>
#include <limits>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

// The float next to `value` on the side away from zero. Sensor readings come in thousandths, and one
// ending in 5 hundredths (every NVMe drive's, 38.85) must still round up to one decimal after the trip
// through a float; the nearest float (38.8499985) would round down.
float awayFromZero(double value) {
    float f = static_cast<float>(value);
    // Compared as doubles, where the loss shows: 38.85 becomes 38.8499985, falls short and moves
    // up to about 38.8500023. A value a float holds exactly, such as 0.5, stays put.
    if (std::isfinite(f) && std::abs(static_cast<double>(f)) < std::abs(value)) {
        f = std::nextafter(f, value > 0 ? HUGE_VALF : -HUGE_VALF);
    }
    return f;
}

// A whole number in 0 ..= max, rounded; none outside.
template <typename Int>
std::optional<Int> whole(double value) {
    double rounded = std::round(value);
    // Written as a negation so that NaN, which fails every comparison, is refused too. Rounding
    // comes first: for a ui8, 255.4 passes as 255 while 255.5 becomes 256 and gives none.
    if (!(rounded >= 0) || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

std::uint32_t sizeOf(std::string_view type) {
    if (type == "flt" || type == "ui32") return 4;
    if (type == "sp78" || type == "fpe2" || type == "fp88" || type == "ui16") return 2;
    if (type == "ui8") return 1;
    // encode() has no branch for such a type either, so its key is listed with size 0 and never
    // has a value.
    return 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> SmcKeyTable::encode(std::string_view type, double v) {
    if (type == "flt") return smc_encode::flt(awayFromZero(v));
    // A number outside the bounds, or NaN, fails the test and falls through to the empty result at
    // the end.
    if (type == "sp78" && v >= -128 && v < 128) return smc_encode::sp78(v);
    if (type == "fpe2" && v >= 0 && v < 16384) return smc_encode::fpe2(v);
    if (type == "fp88" && v >= 0 && v < 256) return smc_encode::fp88(v);
    if (type == "ui8") {
        if (auto n = whole<std::uint8_t>(v)) return smc_encode::ui8(*n);
    } else if (type == "ui16") {
        if (auto n = whole<std::uint16_t>(v)) return smc_encode::ui16(*n);
    } else if (type == "ui32") {
        if (auto n = whole<std::uint32_t>(v)) return smc_encode::ui32(*n);
    }
    return std::nullopt;
}

SmcKeyTable::Entry SmcKeyTable::Entry::number(std::string name, std::string_view type, Number value) {
    // The closure owns a copy of the type, because the view may not outlive this call.
    Bytes bytes = [type = std::string(type),
                   value = std::move(value)]() -> std::optional<std::vector<std::uint8_t>> {
        auto number = value();
        if (!number) return std::nullopt;
        return encode(type, *number);
    };
    return {std::move(name), std::string(type), sizeOf(type), std::move(bytes)};
}

SmcKeyTable::Entry SmcKeyTable::Entry::flt(std::string name, Number value) {
    return number(std::move(name), "flt", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::sp78(std::string name, Number value) {
    return number(std::move(name), "sp78", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::fpe2(std::string name, Number value) {
    return number(std::move(name), "fpe2", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::fp88(std::string name, Number value) {
    return number(std::move(name), "fp88", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui8(std::string name, Number value) {
    return number(std::move(name), "ui8", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui16(std::string name, Number value) {
    return number(std::move(name), "ui16", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui32(std::string name, Number value) {
    return number(std::move(name), "ui32", std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::text(std::string name, std::string value) {
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    if (bytes.size() > 32) bytes.resize(32);
    // Taken after the cut and before the bytes move into the callback: a text of 40 bytes is
    // served as 32.
    auto size = static_cast<std::uint32_t>(bytes.size());
    return {std::move(name), "ch8*", size, [bytes = std::move(bytes)] { return bytes; }};
}

SmcKeyTable::SmcKeyTable(std::vector<Entry> entries) {
    const std::uint32_t keyCountCode = smc_encode::code("#KEY");
    bool listed = false;
    for (const auto& e : entries) listed = listed || smc_encode::code(e.name) == keyCountCode;
    if (!listed) {
        // The count is taken at read time, when the table is full: three entries passed in and
        // this one make 4.
        entries.insert(entries.begin(),
                       Entry::ui32("#KEY", [this]() -> std::optional<double> { return keyCount(); }));
    }
    entries_.reserve(entries.size());
    for (auto& e : entries) {
        std::uint32_t code = smc_encode::code(e.name);
        // The size before the push is the new entry's index. For a repeated code emplace() changes
        // nothing, so the later entry still counts and has an index, but lookups reach the first.
        byCode_.emplace(code, entries_.size());
        entries_.push_back(
            Key{code, SMCKeyInfo{e.size, smc_encode::code(e.type), e.attributes}, std::move(e.value)});
    }
}

const SmcKeyTable::Key* SmcKeyTable::find(std::uint32_t code) const {
    auto it = byCode_.find(code);
    return it == byCode_.end() ? nullptr : &entries_[it->second];
}

std::optional<std::uint32_t> SmcKeyTable::keyAtIndex(std::uint32_t index) {
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].code;
}

std::optional<SMCKeyInfo> SmcKeyTable::keyInfo(std::uint32_t key) {
    const Key* k = find(key);
    if (!k) return std::nullopt;
    return k->info;
}

std::optional<std::vector<std::uint8_t>> SmcKeyTable::readValue(std::uint32_t key) {
    const Key* k = find(key);
    // Calling an empty std::function would throw, and an entry may come without a callback.
    if (!k || !k->value) return std::nullopt;
    return k->value();
}

}  // namespace kestrune
