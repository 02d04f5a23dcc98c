#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/smc/smc.h"

namespace kestrune {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SMCCodes, FourCCTakesAtMostFourBytesWithoutPadding) {
    EXPECT_EQ(SMC::fourCC("#KEY"), 0x234B4559u);
    EXPECT_EQ(SMC::fourCC("Tp"), 0x5470u);
    EXPECT_EQ(SMC::fourCC("F10Ac"), SMC::fourCC("F10A"));
    EXPECT_EQ(SMC::fourCC(""), 0u);
}

TEST(SMCCodes, StringSplitsMostSignificantFirstAndRoundTrips) {
    EXPECT_EQ(SMC::string(0x234B4559), "#KEY");
    EXPECT_EQ(SMC::string(0x75693820), "ui8 ");
    for (const char* name : {"TCMz", "PSTR", "F0Ac", "sp78", "B0AV", "a~ !"}) {
        EXPECT_EQ(SMC::string(SMC::fourCC(name)), name);
    }
}

TEST(SMCCodes, StringKeepsZeroBytesAndReplacesInvalidUtf8) {
    EXPECT_EQ(SMC::string(0x54000041), std::string("T\0\0A", 4));
    // A lone continuation byte and a truncated sequence each become one U+FFFD.
    EXPECT_EQ(SMC::string(0x5480E282), "T\xEF\xBF\xBD\xEF\xBF\xBD");
    // A well-formed two-byte sequence survives.
    EXPECT_EQ(SMC::string(0x54C3A941),
              "T\xC3\xA9"
              "A");
    // 0xC0 and 0xFF can never start a sequence.
    EXPECT_EQ(SMC::string(0xC0FF4142),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "AB");
}

struct DecodeCase {
    const char* type;
    Bytes bytes;
    std::optional<double> expected;
};

TEST(SMCDecode, KnownTypesAndTheirByteOrders) {
    const DecodeCase cases[] = {
        {"sp78", {0x2D, 0x80}, 45.5},
        {"sp78", {0xFF, 0x00}, -1.0},
        {"sp78", {0xE7, 0x80}, -24.5},
        {"fpe2", {0x1C, 0x20}, 1800.0},
        {"fp88", {0x01, 0x80}, 1.5},
        {"flt", {0x00, 0x00, 0x34, 0x42}, 45.0},  // little-endian, unlike every other type
        {"ui8", {0xC8}, 200.0},
        {"ui16", {0x01, 0x02}, 258.0},
        {"ui32", {0x00, 0x00, 0x01, 0x2C}, 300.0},
        {"ui32", {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {"ui8 ", {0x07}, 7.0},  // trimmed as the controller pads it
        {"\tsp78 ", {0x2D, 0x80}, 45.5},
        {"flt", {0x00, 0x00, 0x34, 0x42, 0xFF, 0xFF}, 45.0},  // extra bytes ignored
        {"SP78", {0x2D, 0x80}, std::nullopt},                 // case matters
        {"si16", {0x00, 0x01}, std::nullopt},                 // not a type this client knows
        {"sp78\n", {0x2D, 0x80}, std::nullopt},               // line breaks are not trimmed
        {"flt", {0x00, 0x00, 0x34}, std::nullopt},            // too few bytes
        {"ui16", {0x01}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto value = SMC::decode(c.type, c.bytes);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.expected);
        }
    }
}

TEST(SMCDecode, EmptyBytesHaveNoValueForEveryType) {
    for (const char* type : {"flt", "ui8", "ui16", "ui32", "sp78", "fpe2", "fp88"}) {
        EXPECT_FALSE(SMC::decode(type, Bytes{})) << type;
    }
}

}  // namespace
}  // namespace kestrune
