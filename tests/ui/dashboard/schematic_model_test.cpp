/*
 * Pins down what the schematic draws as plain values, with no window or painting involved. The
 * tests feed fans, temperatures and peaks into the static makers and compare the text, colour and
 * share that come back. FanRing, PartBox and the battery cells are mostly tested directly, and
 * SchematicModel::make is used where the parts have to work together. One pattern runs through all
 * of them: a reading that is missing or cannot be printed becomes "--", while title and unit text
 * stay in place.
 */
#include "ui/dashboard/schematic_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

// The share is speed over maximum, clamped to 0..1, and the fan's minimum plays no part: 2500 of
// 5000 with a minimum of 1000 gives 0.5, where measuring from the minimum would give 0.375.
// Colours change exactly at 0.4, 0.7 and 0.9.
TEST(FanRingTest, ShareColourSpeedAndCaption) {
    struct Case {
        const char* what;
        std::vector<Fan> fans;
        // The ring's position in the drawing, not the fan's identity; the title comes from the
        // identity of the fan found there.
        std::size_t index;
        FanRing expected;
    };
    // The expected rings hold no NaN themselves, since NaN never equals itself and the comparison
    // would then fail for a correct result.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Speeds and percentages are cut, not rounded: 6100.7 prints as 6100 and 0.3999 as 39%. The
    // 29% row guards the cut, because 0.29 * 100 is slightly below 29 in binary floating point and
    // plain truncation would print 28%. A maximum of 0 or NaN drops the percentage altogether.
    const Case cases[] = {
        {"no fan", {}, 0, {"Fan 1", 0, Palette::cool, "--", "no reading"}},
        {"one fan, second ring", {{0, 1200, 0, 5000}}, 1, {"Fan 2", 0, Palette::cool, "--", "no reading"}},
        {"half", {{0, 2500, 1000, 5000}}, 0, {"Fan 1", 0.5, Palette::mild, "2500", "rpm, 50% of max"}},
        {"above max", {{0, 6100.7, 0, 5000}}, 0, {"Fan 1", 1, Palette::hot, "6100", "rpm, 100% of max"}},
        {"max 0", {{0, 1200, 0, 0}}, 0, {"Fan 1", 0, Palette::cool, "1200", "rpm"}},
        {"share 0.3999",
         {{0, 3999, 0, 10000}},
         0,
         {"Fan 1", 0.3999, Palette::cool, "3999", "rpm, 39% of max"}},
        {"share 0.4", {{0, 4000, 0, 10000}}, 0, {"Fan 1", 0.4, Palette::mild, "4000", "rpm, 40% of max"}},
        {"share 0.7", {{0, 7000, 0, 10000}}, 0, {"Fan 1", 0.7, Palette::warm, "7000", "rpm, 70% of max"}},
        {"share 0.9", {{0, 9000, 0, 10000}}, 0, {"Fan 1", 0.9, Palette::hot, "9000", "rpm, 90% of max"}},
        {"an exact 29 % stays 29",
         {{0, 1450, 0, 5000}},
         0,
         {"Fan 1", 0.29, Palette::cool, "1450", "rpm, 29% of max"}},
        {"negative speed", {{0, -300, 0, 5000}}, 0, {"Fan 1", 0, Palette::cool, "-300", "rpm, 0% of max"}},
        {"speed not a number", {{0, nan, 0, 5000}}, 0, {"Fan 1", 0, Palette::cool, "--", "rpm, --% of max"}},
        {"speed beyond 64 bits",
         {{0, 1e30, 0, 5000}},
         0,
         {"Fan 1", 1, Palette::hot, "--", "rpm, 100% of max"}},
        {"max not a number", {{0, 1200, 0, nan}}, 0, {"Fan 1", 0, Palette::cool, "1200", "rpm"}},
        // Numbered by identity, as the panel numbers them, when the first fans give no reading.
        {"third fan in the first ring",
         {{2, 1200, 0, 0}, {3, 1300, 0, 0}},
         0,
         {"Fan 3", 0, Palette::cool, "1200", "rpm"}},
        {"fourth fan in the second ring",
         {{2, 1200, 0, 0}, {3, 1300, 0, 0}},
         1,
         {"Fan 4", 0, Palette::cool, "1300", "rpm"}},
        {"no second fan after the third",
         {{2, 1200, 0, 0}},
         1,
         {"Fan 4", 0, Palette::cool, "--", "no reading"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FanRing::make(c.fans, c.index), c.expected);
    }
}

// The third fan's 3000 must displace neither of the first two, which keep their list order.
TEST(FanRingTest, OnlyTheFirstTwoFansAreDrawn) {
    std::vector<Fan> three = {{0, 1000, 0, 5000}, {1, 2000, 0, 5000}, {2, 3000, 0, 5000}};
    auto model = SchematicModel::make(Snapshot::empty(), three, "M2", {}, {});
    EXPECT_EQ(model.fans[0].speed, "1000");
    EXPECT_EQ(model.fans[1].speed, "2000");
    EXPECT_EQ(model.fans[1].title, "Fan 2");
}

// 44.6 is printed as 45 yet keeps the colour of 44.6, so rounding for display must come after the
// colour is chosen.
TEST(PartBoxTest, SsdIsRoundedButColouredByItsUnroundedValue) {
    EXPECT_EQ(PartBox::ssd(44.6), (PartBox{"SSD", "45", "°C", std::nullopt, Palette::cool, 22}));
    EXPECT_EQ(PartBox::ssd(44.5).value, "45");  // halves away from zero
    EXPECT_EQ(PartBox::ssd(-0.5).value, "-1");
    EXPECT_EQ(PartBox::ssd(65).color, Palette::warm);
    EXPECT_EQ(PartBox::ssd(std::nullopt), (PartBox{"SSD", "--", "°C", std::nullopt, Palette::idle, 22}));
    EXPECT_EQ(PartBox::ssd(INFINITY).value, "--");
    // 1e19 is finite but beyond a signed 64-bit integer, whose limit is about 9.22e18, so it is
    // treated like infinity rather than converted.
    EXPECT_EQ(PartBox::ssd(1e19).value, "--");
}

// Chip sides keep one decimal, unlike the SSD, and are coloured by the average: 56.34 is mild even
// with a peak of 71.0.
TEST(PartBoxTest, ChipSidesShowAverageAndPeak) {
    EXPECT_EQ(PartBox::chipSide("CPU", 56.34, 71.0),
              (PartBox{"CPU", "56.3", "°C avg", std::string("peak 71.0"), Palette::mild, 26}));
    // No history yet: no peak.
    auto noHistory = SchematicModel::make(Snapshot::empty(), {}, "M2", std::nullopt, std::nullopt);
    // The peak line stays when there is no peak and shows "--" in place of the number.
    EXPECT_EQ(noHistory.cpu, (PartBox{"CPU", "--", "°C avg", std::string("peak --"), Palette::idle, 26}));
    EXPECT_EQ(noHistory.gpu.sub, std::string("peak --"));
    EXPECT_EQ(noHistory.ssd.value, "--");
    EXPECT_EQ(noHistory.chipCaption, "M2 chip");
}

TEST(PartBoxTest, ASleepingGpuSaysSoInsteadOfAValue) {
    // Its sensors sleep, so there is no average; the peak of the history stays beneath.
    const std::vector<Sensor> sensors = {{"Tg00", 0, "edge · amdgpu", false, true}, {"Tp00", 45.0}};
    const Snapshot current = Snapshot::ofSensors(Date{}, sensors);
    // The sleep state is worked out from the sensor list and passed in separately. The snapshot
    // alone has no GPU average either way, as the last call with the same snapshot and no flag
    // shows.
    auto model = SchematicModel::make(current, {}, "M2", 45.0, 62.0, TemperatureUnit::celsius,
                                      groupAsleep(sensors, SensorGroup::gpu));
    EXPECT_EQ(model.gpu, (PartBox{"GPU", "asleep", "", std::string("peak 62.0"), Palette::idle, 18}));
    EXPECT_EQ(model.cpu.value, "45.0");
    // Nothing read for another reason is still "--".
    EXPECT_EQ(SchematicModel::make(current, {}, "M2", 45.0, 62.0).gpu.value, "--");
}

// Each limit belongs to the warmer band: 34.9 is still mild and 35.0 already warm. Without a
// reading the cells are fainter, at 0.08 instead of 0.2, and the caption replaces the advice.
TEST(BatteryCellsTest, ColourOpacityAndTextsFollowTheReading) {
    EXPECT_EQ(SchematicModel::batteryFor(std::nullopt),
              (SchematicModel::Battery{Palette::idle, 0.08, "--", "No battery sensors found"}));
    EXPECT_EQ(SchematicModel::batteryFor(34.9),
              (SchematicModel::Battery{Palette::mild, 0.2, "34.9", "°C, keep under 35 for battery health"}));
    EXPECT_EQ(SchematicModel::batteryFor(35.0).color, Palette::warm);
    EXPECT_EQ(SchematicModel::batteryFor(29.9).color, Palette::cool);
    EXPECT_EQ(SchematicModel::batteryFor(40.0).color, Palette::hot);
}

}  // namespace
}  // namespace kestrune
