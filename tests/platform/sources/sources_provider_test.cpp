#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/battery/power_supply_reader.h"
#include "platform/files/file_reader.h"
#include "platform/hwmon/hwmon_fixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// One sample's reading of the sensor an earlier version served under `key` (a controller's own key, or
// one it made up), or of the whole machine's power for "PSTR".
std::optional<double> valueOf(SourcesProvider& provider, const std::string& key) {
    const auto renames = provider.legacyKeys();
    const auto it = renames.find(key);
    const std::string id = it == renames.end() ? key : it->second;
    const SourceSample sample = provider.read({});
    for (std::size_t i = 0; i < sample.sensors->size(); ++i) {
        const OfferedSensor& sensor = (*sample.sensors)[i];
        const bool power = key == "PSTR" && sensor.kind == OfferedSensor::Kind::systemPower;
        if ((power || sensor.id == id) && sample.readings[i].value) return sample.readings[i].value;
    }
    return std::nullopt;
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
}

TEST(SourcesProvider, OffersEverySourceSideBySideUnderIdentitiesThatDoNotDependOnTheKernelsNumbering) {
    auto provider = test::HwmonFixture::provider(test::hwmonMachine("intel-laptop"));
    std::vector<std::string> ids;
    for (const auto& sensor : provider->offered()) ids.push_back(sensor.id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       "BAT0@PNP0C0A:00/temp1", "acpitz@virtual/temp1", "coretemp@coretemp.0/temp1",
                       "coretemp@coretemp.0/temp2", "coretemp@coretemp.0/temp3", "coretemp@coretemp.0/temp4",
                       "coretemp@coretemp.0/temp5", "iwlwifi_1@virtual/temp1", "nvme@0000:3d:00.0/temp1",
                       "nvme@0000:3d:00.0/temp2", "nvme@0000:3d:00.0/temp3", "thinkpad@thinkpad_hwmon/fan1",
                       "thinkpad@thinkpad_hwmon/temp1", "thinkpad@thinkpad_hwmon/temp2",
                       "power_supply/discharge"}));
    // One batch per source, every sensor in it.
    const SourceSample sample = provider->read({});
    EXPECT_EQ(sample.readings.size(), ids.size());
    EXPECT_EQ(sample.sensors.get(), provider->read({}).sensors.get());  // the same offer until it changes

    // A second start over the same machine offers the same sensors in the same order.
    auto again = test::HwmonFixture::provider(test::hwmonMachine("intel-laptop"));
    EXPECT_EQ(again->offered(), provider->offered());
}

TEST(SourcesProvider, ReadsEveryValueAsTheDriverGivesItAbsurdOnesIncluded) {
    struct Case {
        const char* machine;
        const char* key;  // as earlier versions served it
        std::optional<double> value;
    };
    const Case cases[] = {
        {"intel-laptop", "Tp00", 53.0},
        {"intel-laptop", "TH01", 38.85},
        {"intel-mac", "TC0P", 51.5},
        {"apple-silicon", "TCMz", 71.25},
        // The sampler's ranges, not the provider, leave these out.
        {"amd-laptop", "TH01", 65261.85},
        {"amd-laptop", "TH02", -273.15},
        // System power: the controller's figure, else the system battery's discharge (a mouse's
        // battery is not the machine's), else nothing while on mains.
        {"apple-silicon", "PSTR", 7.35},
        {"amd-laptop", "PSTR", 14.25},
        {"intel-mac", "PSTR", 1.1 * 12.3},
        {"intel-laptop", "PSTR", std::nullopt},
    };
    for (const auto& c : cases) {
        auto provider = test::HwmonFixture::provider(test::hwmonMachine(c.machine));
        const auto value = valueOf(*provider, c.key);
        EXPECT_EQ(value.has_value(), c.value.has_value()) << c.machine << " " << c.key;
        if (c.value) {
            EXPECT_NEAR(value.value_or(0), *c.value, 1e-2) << c.machine << " " << c.key;
        }
    }
}

TEST(SourcesProvider, AReadThatFailsOrASensorThatDisappearsIsAMissingValue) {
    test::MachineCopy machine("intel-laptop");
    auto provider = test::HwmonFixture::provider(machine.path());
    const fs::path coretemp = machine.path() / "hwmon" / "hwmon3";
    const fs::path nvme = machine.path() / "hwmon" / "hwmon2";
    ASSERT_EQ(valueOf(*provider, "Tp01"), 54.0);

    fs::remove(coretemp / "temp2_input");  // the sensor is gone
    fs::remove(nvme / "temp1_input");
    fs::create_directory(nvme / "temp1_input");  // read() fails on it
    EXPECT_EQ(valueOf(*provider, "Tp01"), std::nullopt);
    EXPECT_EQ(valueOf(*provider, "TH00"), std::nullopt);
    EXPECT_EQ(valueOf(*provider, "Tp02"), 55.0);

    write(coretemp / "temp2_input", "61000");
    EXPECT_EQ(valueOf(*provider, "Tp01"), 61.0);
}

TEST(SourcesProvider, SystemPowerFollowsTheBatteryStatus) {
    test::MachineCopy machine("intel-laptop");
    auto provider = test::HwmonFixture::provider(machine.path());
    const fs::path battery = machine.path() / "power_supply" / "BAT0";
    EXPECT_EQ(valueOf(*provider, "PSTR"), std::nullopt);  // charging

    write(battery / "status", "Discharging");
    EXPECT_NEAR(valueOf(*provider, "PSTR").value_or(0), 12.45 * 1.32, 1e-4);
    // Some drivers report a discharge as a negative current.
    write(battery / "current_now", "-1320000");
    EXPECT_NEAR(valueOf(*provider, "PSTR").value_or(0), 12.45 * 1.32, 1e-4);
    // Half a figure would be a wrong one.
    fs::remove(battery / "voltage_now");
    EXPECT_EQ(valueOf(*provider, "PSTR"), std::nullopt);
}

TEST(PowerSupplyReader, FindsOnlyTheSystemsBatteriesThatReportPower) {
    EXPECT_FALSE(PowerSupplyReader("/nonexistent/power_supply").hasBattery());
    EXPECT_EQ(PowerSupplyReader("/nonexistent/power_supply").dischargePower(), std::nullopt);

    test::MachineCopy machine("amd-laptop");
    const fs::path supplies = machine.path() / "power_supply";
    EXPECT_TRUE(PowerSupplyReader(supplies.string()).hasBattery());
    fs::remove_all(supplies / "BAT1");
    // Only the mouse's battery is left, and it powers the mouse.
    EXPECT_FALSE(PowerSupplyReader(supplies.string()).hasBattery());
}

TEST(PowerSupplyReader, AnAttributeThatIsNotARegularFileIsAbsentNotAWaitForEver) {
    test::MachineCopy machine("amd-laptop");
    const fs::path battery = machine.path() / "power_supply" / "BAT1";
    ASSERT_TRUE(PowerSupplyReader((machine.path() / "power_supply").string()).hasBattery());
    // Opening a FIFO for reading waits for a writer that never comes.
    fs::remove(battery / "type");
    ASSERT_EQ(::mkfifo((battery / "type").c_str(), 0644), 0);
    EXPECT_FALSE(PowerSupplyReader((machine.path() / "power_supply").string()).hasBattery());
    EXPECT_EQ(files::readText(battery / "type"), std::nullopt);
    EXPECT_EQ(files::readText("/dev/zero"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
