// The user's warm and hot thresholds: what the window refuses and why, what the settings keep, and the
// colours that follow them.
#include "core/model/heat_scale.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

TEST(HeatScale, RefusesOutOfRangeAndWarmNotUnderHotWithTheBoundsInTheUnitShown) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double warm, hot;
        TemperatureUnit unit;
        std::optional<std::string> reason;
    };
    const Row rows[] = {
        {70, 90, TemperatureUnit::celsius, std::nullopt},
        {20, 120, TemperatureUnit::celsius, std::nullopt},  // both bounds are thresholds one can set
        {19.9, 90, TemperatureUnit::celsius, "From 20 \u00B0C to 120 \u00B0C"},
        {70, 120.1, TemperatureUnit::fahrenheit, "From 68 \u00B0F to 248 \u00B0F"},
        {nan, 90, TemperatureUnit::celsius, "From 20 \u00B0C to 120 \u00B0C"},
        {70, std::numeric_limits<double>::infinity(), TemperatureUnit::celsius,
         "From 20 \u00B0C to 120 \u00B0C"},
        {90, 90, TemperatureUnit::celsius, "Warm must be under hot"},
        {95, 90, TemperatureUnit::celsius, "Warm must be under hot"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HeatScale::refusal(row.warm, row.hot, row.unit), row.reason) << row.warm << " " << row.hot;
}

TEST(HeatScale, ColoursFollowTheUsersThresholdsAndStayInOrder) {
    HeatScale scale;
    // Today's thresholds by band are the defaults.
    for (const SummaryInfo& info : SummaryInfo::all()) EXPECT_EQ(scale.of(info.value), thresholds(info.band));
    scale.set(&Summaries::gpu, 60, 80);
    EXPECT_EQ(Palette::heat(79.9, scale.of(&Summaries::gpu)), Palette::warm);
    EXPECT_EQ(Palette::heat(80, scale.of(&Summaries::gpu)), Palette::hot);
    EXPECT_EQ(Palette::heat(80, scale.of(&Summaries::cpu)), Palette::warm);  // other summaries untouched
    // A single reading follows the summary it counts in; one no summary covers keeps its band's defaults.
    EXPECT_EQ(scale.of(SensorGroup::gpu), scale.of(&Summaries::gpu));
    EXPECT_EQ(scale.of(SensorGroup::cpu), thresholds(HeatBand::standard));
    EXPECT_EQ(scale.of(SensorGroup::memory), thresholds(HeatBand::standard));
    // Warm set under where mild begins by default: mild ends there, and nothing warm shows cool.
    scale.set(&Summaries::battery, 25, 30);
    EXPECT_EQ(scale.of(&Summaries::battery), (Thresholds{25, 25, 30}));
    EXPECT_EQ(scale.of(SensorGroup::battery), (Thresholds{25, 25, 30}));
    EXPECT_EQ(Palette::heat(26, scale.of(&Summaries::battery)), Palette::warm);
    EXPECT_EQ(Palette::heat(24, scale.of(&Summaries::battery)), Palette::cool);
}

TEST(StoredHeatScale, RoundTripAndHostileValuesReadAsTheSummarysDefaults) {
    test::MemoryUserDefaults defaults;
    EXPECT_EQ(StoredHeatScale::read(defaults), HeatScale{});
    // 185 °F and 203 °F as the window converts them read back as the same values.
    const double warm = (185 - 32) * 5.0 / 9.0, hot = (203 - 32) * 5.0 / 9.0;
    EXPECT_TRUE(StoredHeatScale::write(defaults, &Summaries::cpuHotspot, warm, hot));
    EXPECT_TRUE(StoredHeatScale::write(defaults, &Summaries::ssd, 50, 65));
    EXPECT_EQ(defaults.strings["heatSsd"], "50,65");
    HeatScale expected;
    expected.set(&Summaries::cpuHotspot, warm, hot);
    expected.set(&Summaries::ssd, 50, 65);
    EXPECT_EQ(StoredHeatScale::read(defaults), expected);
    // Refused, and what was stored kept.
    EXPECT_FALSE(StoredHeatScale::write(defaults, &Summaries::ssd, 65, 50));
    EXPECT_FALSE(StoredHeatScale::write(defaults, &Summaries::ssd, 50, 500));
    EXPECT_EQ(StoredHeatScale::read(defaults), expected);

    for (const char* hostile :
         {"", "70", "70,", ",90", "90,70", "70,90,110", "70;90", " 70,90", "70,90 ", "0x46,90", "nan,90",
          "70,inf", "1e308,90", "-40,90", "70,121", "seventy,ninety", "70,90\n"}) {
        test::MemoryUserDefaults edited;
        edited.strings["heatBattery"] = hostile;
        edited.strings["heatGpu"] = "60,80";
        HeatScale read = StoredHeatScale::read(edited);
        EXPECT_EQ(read.of(&Summaries::battery), thresholds(HeatBand::battery)) << hostile;
        EXPECT_EQ(read.hot(&Summaries::gpu), 80) << hostile;  // a bad pair spoils no other
    }
    test::MemoryUserDefaults huge;
    huge.strings["heatSsd"] = "50," + std::string(100000, '6');
    EXPECT_EQ(StoredHeatScale::read(huge), HeatScale{});
}

}  // namespace
}  // namespace kestrune
