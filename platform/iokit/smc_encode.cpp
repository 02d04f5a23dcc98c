/*
 * Turns numbers into SMC value bytes and names into four-character codes. The fixed-point encoders
 * scale, round and limit in floating point before narrowing to 16 bits, since converting an
 * out-of-range double to an integer is undefined.
 */
#include "platform/iokit/smc_encode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kestrune::smc_encode {

namespace {
std::vector<std::uint8_t> bigEndian16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
}
// Fixed-point encoders saturate instead of wrapping, as a controller clamps an out-of-range reading.
std::uint16_t unsignedFixed(double value, double scale) {
    double scaled = std::round(value * scale);
    // Written as a negation so that NaN gives 0 too, like negative values.
    if (!(scaled > 0)) return 0;
    return static_cast<std::uint16_t>(std::min(scaled, 65535.0));
}
}  // namespace

std::uint32_t code(std::string_view name) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        char ch = i < name.size() ? name[i] : ' ';
        // The cast stops a negative char from sign-extending over the characters before it. "ui8"
        // gives 0x75693820.
        c = (c << 8) | static_cast<std::uint8_t>(ch);
    }
    return c;
}

std::vector<std::uint8_t> flt(float value) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::vector<std::uint8_t> sp78(double value) {
    double scaled = std::round(value * 256.0);
    // std::clamp would let NaN through to the integer cast.
    if (std::isnan(scaled)) scaled = 0;
    scaled = std::clamp(scaled, -32768.0, 32767.0);
    // 25.5 becomes 6528, bytes 19 80; -1.5 becomes -384, bytes FE 80.
    return bigEndian16(static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)));
}

std::vector<std::uint8_t> fpe2(double value) {
    // 1200 becomes 4800, bytes 12 C0; the highest value is 16383.75.
    return bigEndian16(unsignedFixed(value, 4.0));
}
std::vector<std::uint8_t> fp88(double value) {
    return bigEndian16(unsignedFixed(value, 256.0));
}
std::vector<std::uint8_t> ui8(std::uint8_t value) {
    return {value};
}
std::vector<std::uint8_t> ui16(std::uint16_t value) {
    return bigEndian16(value);
}

std::vector<std::uint8_t> ui32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace kestrune::smc_encode
