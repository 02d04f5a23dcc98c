/*
 * Packs an hour of minute statistics into a fixed-length string and unpacks it again. merge()
 * fills slots in memory, encode() writes them in minute order, and decode() reads the same offsets
 * back. The scale is not kept in the bytes, so both directions must be given the same one.
 */
#include "core/history/hour_block.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// Saturates instead of wrapping: at scale 100, 400.0 becomes 40000 and is stored as 32767, which
// reads back as 327.67.
std::int16_t toStored(double value, int scale) {
    const double scaled = std::round(value * scale);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

void put16(std::string& out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>(u >> 8));
}

std::int16_t get16(std::string_view in, std::size_t at) {
    const auto lo = static_cast<std::uint8_t>(in[at]);
    const auto hi = static_cast<std::uint8_t>(in[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

}  // namespace

std::optional<HourBlock> HourBlock::decode(std::string_view bytes, int scale) {
    if (bytes.size() != encodedSize) return std::nullopt;
    HourBlock block;
    for (int i = 0; i < 60; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * slotBytes;
        const int count = static_cast<std::uint8_t>(bytes[at + 6]);
        // Zero is how encode() marks a minute without data, so the slot stays empty.
        if (count == 0) continue;
        MinuteStats s;
        s.min = static_cast<double>(get16(bytes, at)) / scale;
        s.mean = static_cast<double>(get16(bytes, at + 2)) / scale;
        s.max = static_cast<double>(get16(bytes, at + 4)) / scale;
        s.count = count;
        block.slots_[i] = s;
    }
    return block;
}

std::string HourBlock::encode(int scale) const {
    std::string out;
    out.reserve(encodedSize);
    for (const auto& slot : slots_) {
        if (!slot) {
            out.append(slotBytes, '\0');
            continue;
        }
        put16(out, toStored(slot->min, scale));
        put16(out, toStored(slot->mean, scale));
        put16(out, toStored(slot->max, scale));
        // The lower bound of 1 keeps a filled slot from reading back as empty.
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(std::clamp(slot->count, 1, 255))));
    }
    return out;
}

void HourBlock::merge(int minuteOfHour, const MinuteStats& stats) {
    if (minuteOfHour < 0 || minuteOfHour >= 60 || stats.count == 0) return;
    auto& slot = slots_[minuteOfHour];
    MinuteStats m = slot ? MinuteStats::merged(*slot, stats) : stats;
    // Matches the single byte encode() has for the count.
    m.count = std::min(m.count, 255);
    slot = m;
}

// Rounds down below zero too, where plain division would round toward zero: -1 and -60 both give
// -1, and -61 gives -2.
long long hourOfMinute(long long minute) {
    return minute >= 0 ? minute / 60 : -((-minute + 59) / 60);
}

}  // namespace kestrune
