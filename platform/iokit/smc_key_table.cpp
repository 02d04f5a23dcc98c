#include "platform/iokit/smc_key_table.h"

#include <cmath>
#include <limits>

#include "platform/iokit/smc_encode.h"

namespace kestrune {

namespace {

using Encoder = std::vector<std::uint8_t> (*)(double);

SmcKeyTable::Entry numeric(std::string name, const char* type, std::uint32_t size, Encoder encode,
                           SmcKeyTable::Number value) {
    SmcKeyTable::Bytes bytes = [encode,
                                value = std::move(value)]() -> std::optional<std::vector<std::uint8_t>> {
        auto number = value();
        if (!number) return std::nullopt;
        return encode(*number);
    };
    return {std::move(name), type, size, std::move(bytes)};
}

// Integer keys saturate like the fixed-point ones: a controller clamps, it does not wrap.
template <typename Int>
Int saturated(double value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(std::llround(value));
}

}  // namespace

SmcKeyTable::Entry SmcKeyTable::Entry::flt(std::string name, Number value) {
    return numeric(
        std::move(name), "flt", 4, [](double v) { return smc_encode::flt(static_cast<float>(v)); },
        std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::sp78(std::string name, Number value) {
    return numeric(std::move(name), "sp78", 2, smc_encode::sp78, std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::fpe2(std::string name, Number value) {
    return numeric(std::move(name), "fpe2", 2, smc_encode::fpe2, std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::fp88(std::string name, Number value) {
    return numeric(std::move(name), "fp88", 2, smc_encode::fp88, std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui8(std::string name, Number value) {
    return numeric(
        std::move(name), "ui8", 1, [](double v) { return smc_encode::ui8(saturated<std::uint8_t>(v)); },
        std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui16(std::string name, Number value) {
    return numeric(
        std::move(name), "ui16", 2, [](double v) { return smc_encode::ui16(saturated<std::uint16_t>(v)); },
        std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::ui32(std::string name, Number value) {
    return numeric(
        std::move(name), "ui32", 4, [](double v) { return smc_encode::ui32(saturated<std::uint32_t>(v)); },
        std::move(value));
}
SmcKeyTable::Entry SmcKeyTable::Entry::text(std::string name, std::string value) {
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    if (bytes.size() > 32) bytes.resize(32);
    auto size = static_cast<std::uint32_t>(bytes.size());
    return {std::move(name), "ch8*", size, [bytes = std::move(bytes)] { return bytes; }};
}

SmcKeyTable::SmcKeyTable(std::vector<Entry> entries) {
    const std::uint32_t keyCountCode = smc_encode::code("#KEY");
    bool listed = false;
    for (const auto& e : entries) listed = listed || smc_encode::code(e.name) == keyCountCode;
    if (!listed) {
        entries.insert(entries.begin(),
                       Entry::ui32("#KEY", [this]() -> std::optional<double> { return keyCount(); }));
    }
    entries_.reserve(entries.size());
    for (auto& e : entries) {
        std::uint32_t code = smc_encode::code(e.name);
        byCode_.emplace(code, entries_.size());
        entries_.push_back(
            Key{code, KeyInfo{e.size, smc_encode::code(e.type), e.attributes}, std::move(e.value)});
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

std::optional<SmcKeyProvider::KeyInfo> SmcKeyTable::keyInfo(std::uint32_t key) {
    const Key* k = find(key);
    if (!k) return std::nullopt;
    return k->info;
}

std::optional<std::vector<std::uint8_t>> SmcKeyTable::readValue(std::uint32_t key) {
    const Key* k = find(key);
    if (!k || !k->value) return std::nullopt;
    return k->value();
}

}  // namespace kestrune
