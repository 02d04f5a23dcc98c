#include "core/model/palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/model/fmt.h"

namespace kestrune {
namespace {

TEST(PaletteTest, HeatThresholdsTakeTheHotterColourOnTheLine) {
    struct Case {
        HeatBand band;
        std::optional<double> value;
        Color expected;
    };
    const Case cases[] = {
        {HeatBand::standard, 49.9, Palette::cool}, {HeatBand::standard, 50.0, Palette::mild},
        {HeatBand::standard, 69.9, Palette::mild}, {HeatBand::standard, 70.0, Palette::warm},
        {HeatBand::standard, 90.0, Palette::hot},  {HeatBand::standard, 120.0, Palette::hot},
        {HeatBand::storage, 44.9, Palette::cool},  {HeatBand::storage, 45.0, Palette::mild},
        {HeatBand::storage, 60.0, Palette::warm},  {HeatBand::storage, 70.0, Palette::hot},
        {HeatBand::battery, 29.9, Palette::cool},  {HeatBand::battery, 30.0, Palette::mild},
        {HeatBand::battery, 35.0, Palette::warm},  {HeatBand::battery, 40.0, Palette::hot},
        {HeatBand::standard, -5.0, Palette::cool}, {HeatBand::storage, -5.0, Palette::cool},
        {HeatBand::battery, -5.0, Palette::cool},  {HeatBand::standard, {}, Palette::idle},
        {HeatBand::storage, {}, Palette::idle},    {HeatBand::battery, {}, Palette::idle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.band) << " " << c.value.value_or(-999));
        EXPECT_EQ(Palette::heat(c.value, c.band), c.expected);
    }
}

TEST(PaletteTest, BandFollowsGroup) {
    EXPECT_EQ(heatBand(SensorGroup::battery), HeatBand::battery);
    EXPECT_EQ(heatBand(SensorGroup::storage), HeatBand::storage);
    for (auto g : {SensorGroup::cpu, SensorGroup::gpu, SensorGroup::chassis, SensorGroup::other})
        EXPECT_EQ(heatBand(g), HeatBand::standard);
}

TEST(PaletteTest, ConnectionQualityColours) {
    EXPECT_EQ(Palette::quality(ConnectionQuality::good), Palette::mild);
    EXPECT_EQ(Palette::quality(ConnectionQuality::slow), Palette::warm);
    EXPECT_EQ(Palette::quality(ConnectionQuality::offline), Palette::hot);
}

TEST(PaletteTest, PinColoursRepeatAfterTwelve) {
    EXPECT_EQ(Palette::pins.size(), 12u);
    EXPECT_EQ(Palette::pin(12), Palette::pins[0]);
    EXPECT_EQ(Palette::pin(11), (Color{0.6, 0.29, 0.29}));
    EXPECT_EQ(Palette::idle, (Color{0.5, 0.5, 0.5}));
}

TEST(FmtTest, FixedDecimalsOrPlaceholder) {
    struct Case {
        std::optional<double> value;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        {{}, 1, "--"},   {{}, 0, "--"},      {45.0, 1, "45.0"},    {61.66, 1, "61.7"},
        {45.0, 0, "45"}, {-0.04, 1, "-0.0"}, {105.96, 1, "106.0"}, {1e300, 1, nullptr},
    };
    for (const auto& c : cases) {
        auto text = fmt(c.value, c.digits);
        if (c.expected)
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_EQ(text.size(), 303u) << "a huge value is printed whole, not cut";
    }
    // Past thirty decimals the text is still printf's own, not cut to thirty.
    for (int digits : {31, 60, 400}) {
        std::vector<char> expected(1000);
        std::snprintf(expected.data(), expected.size(), "%.*f", digits, 0.1);
        EXPECT_EQ(fmt(0.1, digits), expected.data()) << digits;
    }
    EXPECT_EQ(fmt(1e300, 40).size(), 301u + 1 + 40);
}

TEST(FmtTest, WholeNumbersNeverConvertWhatDoesNotFit) {
    EXPECT_EQ(wholeText(roundedWhole(49.5)), "50");
    EXPECT_EQ(wholeText(roundedWhole(49.49)), "49");
    EXPECT_EQ(wholeText(roundedWhole(-2.5)), "-3");
    EXPECT_EQ(wholeText(truncatedWhole(240.9)), "240");
    EXPECT_EQ(wholeText(truncatedWhole(-0.5)), "0");
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e19, -1e19, 9223372036854775808.0}) {
        EXPECT_EQ(wholeText(roundedWhole(bad)), "--") << bad;
        EXPECT_EQ(wholeText(truncatedWhole(bad)), "--") << bad;
    }
}

}  // namespace
}  // namespace kestrune
