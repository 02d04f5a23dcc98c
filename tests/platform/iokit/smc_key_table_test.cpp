/*
 * Checks which bytes a double becomes for a named SMC type, and which values are refused. The
 * first test sends temperatures through SmcKeyTable::encode and back through SMC::decode, then
 * rounds to tenths to show that the trip shifts no displayed digit. The second compares exact
 * bytes, or an empty optional for a refusal, and checks that a number entry announces the matching
 * size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/smc/smc.h"
#include "platform/iokit/smc_encode.h"
#include "platform/iokit/smc_key_table.h"

namespace kestrune {
namespace {

// Regression: an NVMe drive's 38.85 became the float 38.8499985 and was shown as 38.8, not 38.9.
TEST(SmcKeyTable, FloatReadingsKeepTheirRoundingToOneDecimalAndAbsurdOnesGoThrough) {
    struct Case {
        double value;
        double tenths;  // round(value * 10), halves away from zero, as the sampler rounds
    };
    // Most values sit on a rounding boundary, where a float slightly nearer zero loses a tenth:
    // 38.8499985 * 10 rounds to 388, not 389. 36.849 guards the other direction and must stay at
    // 368.
    const Case cases[] = {{38.85, 389}, {41.85, 419},     {-0.05, -1},       {36.849, 368},
                          {7.35, 74},   {-273.15, -2732}, {65261.85, 652619}};
    for (const auto& c : cases) {
        auto bytes = SmcKeyTable::encode("flt", c.value);
        ASSERT_TRUE(bytes);
        auto decoded = SMC::decode("flt", *bytes);
        ASSERT_TRUE(decoded);
        EXPECT_NEAR(*decoded, c.value, 1e-2) << c.value;
        EXPECT_EQ(std::round(*decoded * 10), c.tenths) << c.value;
    }
}

TEST(SmcKeyTable, EncodesInTheControllersTypesAndRefusesWhatATypeCannotHold) {
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    struct Case {
        std::string type;
        double value;
        Bytes bytes;
    };
    // The fixed-point rows are big-endian: fpe2 has two fraction bits, so 1800 * 4 = 7200 =
    // 0x1C20, while 16384 * 4 = 65536 overflows 16 bits. sp78 has eight and a sign: 45.5 * 256 =
    // 0x2D80.
    const Case cases[] = {
        {"flt", 45.0, smc_encode::flt(45.0f)},
        {"sp78", 45.5, Bytes(std::vector<std::uint8_t>{0x2D, 0x80})},
        {"sp78", -127.0, smc_encode::sp78(-127.0)},
        // Saturating would turn these into 127.99, a plausible temperature.
        {"sp78", 128.0, std::nullopt},
        {"sp78", -273.15, std::nullopt},
        {"fpe2", 1800.0, Bytes(std::vector<std::uint8_t>{0x1C, 0x20})},
        {"fpe2", -1.0, std::nullopt},
        {"fpe2", 16384.0, std::nullopt},
        {"ui8", 2.0, Bytes(std::vector<std::uint8_t>{0x02})},
        {"ui8", 256.0, std::nullopt},
        {"ui32", 300.0, Bytes(std::vector<std::uint8_t>{0, 0, 1, 0x2C})},
        {"ui8", 1.6, Bytes(std::vector<std::uint8_t>{0x02})},
        {"ui16", -1.0, std::nullopt},
        {"fp88", 255.5, Bytes(std::vector<std::uint8_t>{0xFF, 0x80})},
        {"fp88", 256.0, std::nullopt},
        {"ch8*", 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmcKeyTable::encode(c.type, c.value), c.bytes) << c.type << " " << c.value;
        // The size the key info gives is the size of the bytes served.
        auto entry = SmcKeyTable::Entry::number("TEST", c.type, [&] { return c.value; });
        if (c.bytes) {
            EXPECT_EQ(entry.size, c.bytes->size()) << c.type;
        }
    }
}

}  // namespace
}  // namespace kestrune
