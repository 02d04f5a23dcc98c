/*
 * Checks what a schematic of the machine contains for a given set of sensors and fans: its boxes,
 * texts, colours and overflow notes. Hand-made sensors go through drawn(), which builds both the
 * snapshot and the sensor list from the same vector, and the tests read the fields of the result.
 * Nothing is shared between tests.
 */
#include "ui/dashboard/desktop_schematic.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// The flags are positional, so a sleeping sensor has to pass hidden = false first.
Sensor sensor(std::string key, double value, std::string name = {}, bool hidden = false,
              bool asleep = false) {
    return Sensor{std::move(key), value, std::move(name), hidden, asleep};
}

// The chip name and the 71.0 peak are fixed here; the expectations "Ryzen 7 5800U" and "peak 71.0"
// depend on them.
DesktopSchematic drawn(const std::vector<Sensor>& sensors, const std::vector<Fan>& fans = {},
                       TemperatureUnit unit = TemperatureUnit::celsius) {
    return DesktopSchematic::make(Snapshot::ofSensors(Date{}, sensors), sensors, fans, "Ryzen 7 5800U", 71.0,
                                  std::nullopt, unit);
}

// Joins title and value so that one vector comparison checks count, order and text together.
std::vector<std::string> titles(const std::vector<PartBox>& boxes) {
    std::vector<std::string> out;
    for (const auto& box : boxes) out.push_back(box.title + " " + box.value);
    return out;
}

// A mini PC: one CPU reading, one NVMe drive, one fan, nothing else: no GPU card and no memory drawn.
TEST(DesktopSchematic, OnlyWhatTheMachineHasIsDrawn) {
    const auto mini =
        drawn({sensor("Tp00", 48.6, "Tctl · k10temp"), sensor("TH00", 41.85, "Composite · nvme")},
              {{0, 2210, 0, 0, "fan1 · it8613"}});
    EXPECT_EQ(mini.cpu.value, "48.6");
    EXPECT_EQ(mini.cpu.sub, "peak 71.0");
    EXPECT_FALSE(mini.gpu);
    EXPECT_FALSE(mini.memory);
    // Drives show whole degrees, 41.85 as 42, while the CPU box keeps its decimal.
    EXPECT_EQ(titles(mini.drives), std::vector<std::string>{"Composite \u00B7 nvme 42"});
    EXPECT_EQ(mini.drives[0].color, Palette::cool);
    ASSERT_EQ(mini.fans.size(), 1u);
    EXPECT_EQ(mini.fans[0].title, "fan1 \u00B7 it8613");
    EXPECT_EQ(mini.fans[0].speed, "2210");
    EXPECT_EQ(mini.moreDrives, "");
    EXPECT_EQ(mini.moreFans, "");
    EXPECT_EQ(mini.chipCaption, "Ryzen 7 5800U");

    // A GPU that sleeps still has its card, saying so; the memory shows its hottest module; a hidden
    // drive is not drawn, a sleeping one says asleep.
    const auto tower = drawn(
        {sensor("Tp00", 50), sensor("Tg00", 0, "edge · amdgpu", false, true), sensor("Tm00", 44.0, "DIMM A"),
         sensor("Tm01", 47.5, "DIMM B"), sensor("TH00", 39, "Composite · nvme"),
         sensor("TH01", 99, "Sensor 1 · nvme", true), sensor("TH02", 0, "temp1 · drivetemp", false, true)});
    // ASSERT rather than EXPECT: the next line dereferences the optional.
    ASSERT_TRUE(tower.gpu);
    EXPECT_EQ(tower.gpu->value, asleepText);
    ASSERT_TRUE(tower.memory);
    EXPECT_EQ(tower.memory->value, "48");  // whole degrees, as the drives
    EXPECT_EQ(titles(tower.drives),
              (std::vector<std::string>{"Composite \u00B7 nvme 39", "temp1 \u00B7 drivetemp asleep"}));
}

TEST(DesktopSchematic, SlotsFillThenTheLastSaysHowManyMore) {
    // The CPU reading takes index 0, so the drives start at index 1.
    std::vector<Sensor> sensors = {sensor("Tp00", 50)};
    std::vector<Fan> fans;
    for (int i = 0; i < 9; ++i) {
        sensors.push_back(sensor("TH0" + std::to_string(i), 30 + i, "Composite · nvme" + std::to_string(i)));
        fans.push_back({i, 1000.0 + i, 0, 2000});
    }
    struct Row {
        std::size_t drives, fans;
        std::size_t shownDrives, shownFans;
        const char* moreDrives;
        const char* moreFans;
    };
    // 4 drives and 6 fans just fill the places. One more gives the last place to the count: 5
    // drives show 3 boxes and "+2 drives", not 4 and "+1".
    const Row rows[] = {
        {0, 0, 0, 0, "", ""},
        {4, 6, 4, 6, "", ""},
        {5, 7, 3, 5, "+2 drives", "+2 fans"},
        {9, 9, 3, 5, "+6 drives", "+4 fans"},
    };
    for (const Row& row : rows) {
        // The extra 1 keeps the CPU reading in front of the chosen number of drives.
        std::vector<Sensor> some(sensors.begin(), sensors.begin() + 1 + static_cast<long>(row.drives));
        std::vector<Fan> someFans(fans.begin(), fans.begin() + static_cast<long>(row.fans));
        const auto d = drawn(some, someFans);
        EXPECT_EQ(d.drives.size(), row.shownDrives) << row.drives;
        EXPECT_EQ(d.fans.size(), row.shownFans) << row.fans;
        EXPECT_EQ(d.moreDrives, row.moreDrives);
        EXPECT_EQ(d.moreFans, row.moreFans);
    }
    // Every place is on the canvas, the row centred whatever its length.
    static_assert(DesktopGeometry::driveSlots.size() == 4 && DesktopGeometry::fanPlaces == 6);
    EXPECT_EQ(DesktopGeometry::fanCenter(0, 1).x, 450);
    // The gap left of the first fan equals the gap right of the last, on a width of 900.
    EXPECT_EQ(DesktopGeometry::fanCenter(0, 6).x - DesktopGeometry::fanSide / 2,
              900 - DesktopGeometry::fanCenter(5, 6).x - DesktopGeometry::fanSide / 2);
    EXPECT_GT(DesktopGeometry::fanCenter(0, 6).x - DesktopGeometry::fanSide / 2, DesktopGeometry::chassis.x);
}

TEST(DesktopSchematic, FahrenheitAndMissingReadings) {
    const auto d = drawn({sensor("TH00", 44.6, "Composite · nvme")}, {}, TemperatureUnit::fahrenheit);
    EXPECT_EQ(d.cpu.value, "--");
    EXPECT_EQ(d.cpu.color, Palette::idle);
    EXPECT_EQ(d.cpu.unit, "\u00B0F avg");
    // Converted first, then rounded: 44.6 °C is 112.28 °F, shown as 112. Rounding to 45 first
    // would give 113.
    EXPECT_EQ(d.drives[0].value, "112");
    EXPECT_EQ(d.drives[0].color, Palette::cool);  // from the unrounded Celsius value
}

}  // namespace
}  // namespace kestrune
