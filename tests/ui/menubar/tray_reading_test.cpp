/*
 * Checks how a stored tray setting becomes the temperature in the menu bar and the sentence that
 * describes it. A table runs each reading over small sensor lists, through TrayTemperature::pick
 * and then MenuBarLabel::make, and compares the final text, so selection, unit conversion and
 * rounding are tested together. A second test covers turning stored strings into readings, with
 * the CPU average as the fallback.
 */
#include "ui/menubar/tray_reading.h"

#include <gtest/gtest.h>

#include <limits>

#include "ui/menubar/menu_bar_label.h"

namespace kestrune {
namespace {

// The two flags default to false and sit side by side, so a sleeping sensor that is not hidden has
// to pass false first, then true.
Sensor sensor(std::string key, double value, std::string name = {}, bool hidden = false,
              bool asleep = false) {
    return Sensor{std::move(key), value, std::move(name), hidden, asleep};
}

// A desktop's worth: two CPU cores and the die hotspot, a GPU, an NVMe drive that runs hottest, a hidden
// sensor hotter than all of them and a sleeping one that holds a stale value.
std::vector<Sensor> desktop() {
    // The values keep the readings apart: the two cores average (52.5 + 49.5) / 2 = 51, while
    // counting TCMz as a third core would give about 53. The test below picks entries by position,
    // so a new sensor belongs at the end.
    return {sensor("TC0P", 52.5, "Core 0 · coretemp"),
            sensor("TC1P", 49.5, "Core 1 · coretemp"),
            sensor("TCMz", 58.4),
            sensor("TG0P", 44.0, "edge · amdgpu"),
            sensor("TN0P", 61.2, "Composite · nvme"),
            sensor("Ts0P", 95.0, "AUXTIN3 · nct6798", true),
            sensor("TW0P", 99.0, "iwlwifi_1 · iwlwifi", false, true)};
}

Snapshot snapshotOf(const std::vector<Sensor>& sensors) {
    return Snapshot::ofSensors(Date{}, sensors);
}

TEST(TrayReading, EveryModeUnitAndMissingReading) {
    const auto machine = desktop();
    auto gpuAsleep = desktop();
    // Index 3 is TG0P, the only GPU sensor in the list, so putting it to sleep leaves the GPU
    // average with nothing to read.
    gpuAsleep[3].asleep = true;
    auto everythingHidden = desktop();
    for (Sensor& s : everythingHidden) s.hidden = true;
    // One NaN sensor gives two different messages below: the hottest reading passes over it, while
    // choosing it by key still names it and reports no reading.
    std::vector<Sensor> nan = {sensor("TN0P", std::numeric_limits<double>::quiet_NaN(), "Composite · nvme")};
    const auto F = TemperatureUnit::fahrenheit, C = TemperatureUnit::celsius;
    using R = TrayReading;
    // The chosen key counts only for the sensor reading; one cpuAverage row sets TN0P and still
    // expects the CPU average, 51 °C or 123.8 °F, shown as 124.
    struct Row {
        TrayReading reading;
        std::string chosen;
        std::vector<Sensor> sensors;
        TemperatureUnit unit;
        const char* label;
        const char* tip;
    };
    const Row rows[] = {
        // The default says nothing more than it always has.
        {R::cpuAverage, "", machine, C, "51\u00B0", ""},
        {R::cpuAverage, "TN0P", machine, F, "124\u00B0", ""},
        {R::cpuAverage, "", {}, C, "--", ""},
        {R::cpuHotspot, "", machine, C, "58\u00B0", "CPU hotspot, 58 \u00B0C"},
        {R::cpuHotspot, "", machine, F, "137\u00B0", "CPU hotspot, 137 \u00B0F"},
        {R::cpuHotspot, "", {}, C, "--", "CPU hotspot: no reading"},
        {R::gpuAverage, "", machine, C, "44\u00B0", "GPU average, 44 \u00B0C"},
        {R::gpuAverage, "", gpuAsleep, C, "--", "GPU average: asleep"},
        {R::gpuAverage, "", {machine[0]}, C, "--", "GPU average: no reading"},
        // Neither the hidden 95 nor the sleeping 99 is the hottest.
        {R::hottest, "", machine, C, "61\u00B0", "Hottest: Composite \u00B7 nvme, 61 \u00B0C"},
        {R::hottest, "", machine, F, "142\u00B0", "Hottest: Composite \u00B7 nvme, 142 \u00B0F"},
        {R::hottest, "", everythingHidden, C, "--", "Hottest: no sensor shown"},
        {R::hottest, "", nan, C, "--", "Hottest: no sensor shown"},
        {R::sensor, "TG0P", machine, C, "44\u00B0", "edge \u00B7 amdgpu, 44 \u00B0C"},
        {R::sensor, "TC1P", machine, C, "50\u00B0", "Core 1 \u00B7 coretemp, 50 \u00B0C"},  // halves away
        {R::sensor, "TG0P", gpuAsleep, C, "--", "edge \u00B7 amdgpu: asleep"},
        {R::sensor, "Ts0P", machine, C, "--", "AUXTIN3 \u00B7 nct6798 is hidden"},
        {R::sensor, "TG9P", machine, C, "--", "Sensor TG9P is not found on this machine"},
        {R::sensor, "", machine, C, "--", "No sensor chosen for the menu bar"},
        {R::sensor, "TN0P", nan, C, "--", "Composite \u00B7 nvme: no reading"},
    };
    for (const Row& row : rows) {
        // The same unit goes to both calls, because the description and the label each print a
        // temperature of their own.
        const auto picked =
            TrayTemperature::pick(row.reading, row.chosen, snapshotOf(row.sensors), row.sensors, row.unit);
        EXPECT_EQ(MenuBarLabel::make(MenuBarMode::temperature, picked.celsius, std::nullopt, row.unit).text(),
                  row.label)
            << TrayReadings::rawValue(row.reading) << " " << row.chosen << " " << row.tip;
        EXPECT_EQ(picked.description, row.tip) << TrayReadings::rawValue(row.reading) << " " << row.chosen;
    }
}

TEST(TrayReading, StoredValuesReadExactlyElseAsTheCpuAverage) {
    for (TrayReading reading : TrayReadings::allCases)
        EXPECT_EQ(TrayReadings::fromStored(TrayReadings::rawValue(reading)), reading);
    // Matching is exact: a capital letter, a trailing space or an appended key is enough to fall
    // back.
    for (const char* odd : {"", "Hottest", "sensor:TC0P", "gpu "})
        EXPECT_EQ(TrayReadings::fromStored(std::string(odd)), TrayReading::cpuAverage) << odd;
    EXPECT_EQ(TrayReadings::fromStored(std::nullopt), TrayReading::cpuAverage);
}

}  // namespace
}  // namespace kestrune
