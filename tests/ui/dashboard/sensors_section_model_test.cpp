/*
 * Checks how a flat list of sensors becomes the grouped cards of the sensors section.
 * SensorsSectionModel::make takes the sensors, the pinned keys and, optionally, whether to list
 * hidden sensors, the unit and the current time. It returns a count line, a toggle text and one
 * card per group with its summary and rows. Hidden and sleeping sensors are the delicate part:
 * they may appear as rows but must stay out of the live count and the maximum. The tests therefore
 * check rows and totals separately.
 */
#include "ui/dashboard/sensors_section_model.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// A pin alone creates no card; the pinned key has no sensor behind it yet.
TEST(SensorsSectionModelTest, BeforeTheFirstSampleThereIsNoCard) {
    auto model = SensorsSectionModel::make({}, {"Tp01"});
    EXPECT_EQ(model.countLine, "Reading sensors");
    EXPECT_TRUE(model.groups.empty());
}

// Cards follow the group order, not the input order: the battery sensors come first in the list,
// yet the CPU card leads. Within a card the rows keep the order of the input.
TEST(SensorsSectionModelTest, OneCardPerNonEmptyGroupInGroupOrder) {
    // Sorted by key, as the store keeps them: battery keys sort before CPU keys.
    std::vector<Sensor> sensors = {
        {"TB0T", 31.0}, {"TB1T", 36.0}, {"Tp01", 58.34}, {"Tp05", 41.0}, {"Tp09", 57.0}};
    auto model = SensorsSectionModel::make(sensors, {"Tp05"});
    EXPECT_EQ(model.countLine, "5 live sensors. Tick to plot on the chart (up to 12).");
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groups[0].group, SensorGroup::cpu);
    EXPECT_EQ(model.groups[0].title, "CPU");
    // The summary is the number of counted sensors and their highest value, printed to one
    // decimal: of 58.34, 41.0 and 57.0 it gives "3, max 58.3 °C".
    EXPECT_EQ(model.groups[0].summary, "3, max 58.3 °C");
    ASSERT_EQ(model.groups[0].rows.size(), 3u);
    // The value appears twice, bare for the column and with its unit in the last field. The two
    // booleans before the tooltip are pinned and hidden, in that order.
    EXPECT_EQ(model.groups[0].rows[0],
              (SensorsSectionModel::Row{"Tp01", "CPU sensor", "58.3", Palette::mild, false, false,
                                        "CPU sensor, key Tp01", "58.3 °C"}));
    EXPECT_TRUE(model.groups[0].rows[1].pinned);
    EXPECT_EQ(model.groups[1].title, "Battery");
    EXPECT_EQ(model.groups[1].summary, "2, max 36.0 °C");
    EXPECT_EQ(model.groups[1].rows[0].label, "Battery sensor 1");
    EXPECT_EQ(model.groups[1].rows[1].color, Palette::warm);  // battery band: 35 and above is warm
}

// The same 65.0 is given to three groups so that only the band can make a difference: it is warm
// for storage but mild for CPU and chassis.
TEST(SensorsSectionModelTest, RowValuesAreColouredByTheirGroupsBand) {
    auto model = SensorsSectionModel::make({{"TH0x", 65.0}, {"Tp01", 65.0}, {"Ts0S", 65.0}}, {});
    ASSERT_EQ(model.groups.size(), 3u);
    EXPECT_EQ(model.groups[0].rows[0].color, Palette::mild);  // CPU
    EXPECT_EQ(model.groups[1].rows[0].color, Palette::warm);  // storage
    EXPECT_EQ(model.groups[1].rows[0].value, "65.0");
    EXPECT_EQ(model.groups[2].title, "Chassis and palm rest");
    EXPECT_EQ(model.groups[2].rows[0].color, Palette::mild);
}

// The hidden readings of 118.0 and 112.0 are far above the visible 31.0, so a maximum that let one
// in would show at once.
TEST(SensorsSectionModelTest, HiddenSensorsCountNowhereAndAreListedOnlyOnRequest) {
    std::vector<Sensor> sensors = {{"Tp00", 48.0, "Core 0"},
                                   {"Tx00", 118.0, "AUXTIN1 · nct6798", true},
                                   {"Tx01", 31.0, "SYSTIN · nct6798"},
                                   {"Tx02", 112.0, "AUXTIN2 · nct6798", true}};
    auto model = SensorsSectionModel::make(sensors, {});
    EXPECT_EQ(model.countLine, "2 live sensors. Tick to plot on the chart (up to 12).");
    EXPECT_EQ(model.hiddenToggle, "Show 2 hidden sensors");
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groups[0].rows[0].label, "Core 0");
    EXPECT_EQ(model.groups[0].rows[0].tooltip, "Core 0, key Tp00");
    EXPECT_EQ(model.groups[1].summary, "1, max 31.0 °C");
    ASSERT_EQ(model.groups[1].rows.size(), 1u);

    auto shown = SensorsSectionModel::make(sensors, {}, true);
    EXPECT_EQ(shown.hiddenToggle, "Hide 2 hidden sensors");
    // With hidden sensors listed, the card has three rows in input order, so the hidden Tx00 comes
    // before the visible Tx01. The summary still counts one, so it cannot be taken from the number
    // of rows.
    ASSERT_EQ(shown.groups[1].rows.size(), 3u);
    EXPECT_TRUE(shown.groups[1].rows[0].hidden);
    EXPECT_EQ(shown.groups[1].rows[0].tooltip, "AUXTIN1 · nct6798, key Tx00, hidden");
    EXPECT_EQ(shown.groups[1].summary, "1, max 31.0 °C");  // still without the hidden ones

    // A group whose every sensor is hidden shows no maximum.
    auto onlyHidden = SensorsSectionModel::make({{"Tx00", 118.0, "AUXTIN1 · nct6798", true}}, {}, true);
    EXPECT_EQ(onlyHidden.groups[0].summary, "0 shown");
    EXPECT_EQ(SensorsSectionModel::make({{"Tp00", 48.0}}, {}).hiddenToggle, "");
}

// Sleeping sensors carry a value of 0 here, which must never be shown as a temperature. A card
// whose visible sensors all sleep is summed up as "asleep", while one awake sensor is enough to
// bring back the count and maximum, as in "1, max 51.0 °C".
TEST(SensorsSectionModelTest, ASleepingSensorIsListedAsAsleepAndCountsNowhere) {
    const Sensor core{"Tp00", 48.0, "Core 0"};
    const Sensor edge{"Tg00", 0, "edge · amdgpu", false, true};
    const Sensor junction{"Tg01", 0, "junction · amdgpu", false, true};
    const Sensor awake{"Tg02", 51.0, "edge · amdgpu 2"};
    // Both flags at once: being hidden decides whether the row is listed, and being asleep decides
    // what the row says.
    const Sensor hiddenAsleep{"Tg03", 0, "mem · amdgpu", true, true};
    struct Row {
        const char* what;
        std::vector<Sensor> sensors;
        bool showHidden;
        const char* countLine;
        std::string gpuSummary;
        std::vector<std::string> gpuValues;
    };
    const Row rows[] = {
        {"every GPU sensor asleep",
         {core, edge, junction},
         false,
         "1 live sensors",
         "asleep",
         {"asleep", "asleep"}},
        {"one awake beside it",
         {core, edge, awake},
         false,
         "2 live sensors",
         "1, max 51.0 \u00B0C",
         {"asleep", "51.0"}},
        {"hidden and asleep: listed only on request",
         {core, edge, hiddenAsleep},
         false,
         "1 live sensors",
         "asleep",
         {"asleep"}},
        {"shown on request, still asleep",
         {core, hiddenAsleep, edge},
         true,
         "1 live sensors",
         "asleep",
         {"asleep", "asleep"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto model = SensorsSectionModel::make(row.sensors, {"Tg00"}, row.showHidden);
        // Only the text before the first full stop is compared, which leaves out the hint about
        // ticking that other tests cover.
        EXPECT_EQ(model.countLine.substr(0, model.countLine.find('.')), row.countLine);
        // Each case has the CPU sensor and at least one listed GPU sensor, so two cards must exist
        // before the second is indexed below.
        ASSERT_EQ(model.groups.size(), 2u);
        EXPECT_EQ(model.groups[0].summary, "1, max 48.0 \u00B0C");
        const auto& gpu = model.groups[1];
        EXPECT_EQ(gpu.summary, row.gpuSummary);
        std::vector<std::string> values;
        for (const auto& r : gpu.rows) values.push_back(r.value);
        EXPECT_EQ(values, row.gpuValues);
    }
    // The row itself: no stale number, no heat colour, and the tooltip says why; a pin stays ticked.
    auto model = SensorsSectionModel::make({edge, hiddenAsleep}, {"Tg00"}, true);
    EXPECT_EQ(model.groups[0].rows[0],
              (SensorsSectionModel::Row{"Tg00", "edge · amdgpu", "asleep", Palette::idle, true, false,
                                        "edge · amdgpu, key Tg00, asleep", "asleep"}));
    // When both states apply, the tooltip names hidden before asleep.
    EXPECT_EQ(model.groups[0].rows[1].tooltip, "mem · amdgpu, key Tg03, hidden, asleep");
}

// A drive in standby keeps serving the value it gave when it went to sleep: the row says how old it is.
TEST(SensorsSectionModelTest, AValueGivenEarlierSaysItsAgeInTheTooltip) {
    // The current time is fixed and handed to make, so the ages do not depend on when the test
    // runs.
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    Sensor drive{"TH0a", 32.0, "WDC WD40EFRX-68N32N0"};
    // Ages are cut down to whole units: 3599 seconds is 59 min, not an hour. A reading one second
    // old gets no age, and neither does a sensor without a read time.
    struct Case {
        std::optional<std::int64_t> readAt;
        const char* tooltip;
    } cases[] = {
        {std::nullopt, "WDC WD40EFRX-68N32N0, key TH0a"},
        {1'800'000'000 - 1, "WDC WD40EFRX-68N32N0, key TH0a"},
        {1'800'000'000 - 45, "WDC WD40EFRX-68N32N0, key TH0a, read 45 s ago"},
        {1'800'000'000 - 3599, "WDC WD40EFRX-68N32N0, key TH0a, read 59 min ago"},
        {1'800'000'000 - 5 * 3600, "WDC WD40EFRX-68N32N0, key TH0a, read 5 h ago"},
        {1'800'000'000 - 3 * 86400, "WDC WD40EFRX-68N32N0, key TH0a, read 3 days ago"},
    };
    for (const Case& c : cases) {
        // The one drive is reused, so its read time is overwritten in each round, including with
        // no time at all.
        drive.readAt = c.readAt;
        auto model = SensorsSectionModel::make({drive}, {}, false, TemperatureUnit::celsius, now);
        ASSERT_EQ(model.groups.size(), 1u);
        EXPECT_EQ(model.groups[0].rows[0].tooltip, c.tooltip);
        EXPECT_EQ(model.groups[0].rows[0].value, "32.0") << "the value is shown, however old";
    }
}

}  // namespace
}  // namespace kestrune
