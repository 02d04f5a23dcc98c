/*
 * Pins down the colours given to temperatures, connection qualities and pin indexes. A
 * temperature's colour takes two steps: thresholds turns a band into its limits, then
 * Palette::heat compares the reading with them. The band itself comes from the sensor's group
 * through heatBand, so the same reading can differ in colour between groups.
 */
#include "core/model/palette.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune {
namespace {

TEST(PaletteTest, HeatThresholdsTakeTheHotterColourOnTheLine) {
    struct Case {
        HeatBand band;
        std::optional<double> value;
        Color expected;
    };
    // A limit belongs to the hotter side: 49.9 is cool and 50.0 mild in the standard band. 70.0 is
    // warm there but already hot for storage. Readings below zero stay cool, while a missing one
    // is idle, so that no data never looks like a cold sensor.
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
        // The -999 only labels a missing value in the failure message; heat below still gets the
        // empty optional.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.band) << " " << c.value.value_or(-999));
        EXPECT_EQ(Palette::heat(c.value, thresholds(c.band)), c.expected);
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
    // Index 12 wraps round to the first colour, and 11 is the last before the wrap.
    EXPECT_EQ(Palette::pin(12), Palette::pins[0]);
    EXPECT_EQ(Palette::pin(11), (Color{0.6, 0.29, 0.29}));
    EXPECT_EQ(Palette::idle, (Color{0.5, 0.5, 0.5}));
}

}  // namespace
}  // namespace kestrune
