#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/smc/smc.h"
#include "platform/battery/power_supply_reader.h"
#include "platform/files/file_reader.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/iokit/smc_encode.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Bytes = std::optional<std::vector<std::uint8_t>>;

Bytes valueOf(SmcKeyProvider& provider, const char* key) {
    return provider.readValue(smc_encode::code(key));
}

// The value as the client decodes it, by the type the key info gives.
std::optional<double> decoded(SmcKeyProvider& provider, const char* key) {
    auto info = provider.keyInfo(smc_encode::code(key));
    auto bytes = valueOf(provider, key);
    if (!info || !bytes) return std::nullopt;
    return SMC::decode(SMC::string(info->dataType), *bytes);
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
}

TEST(SourcesProvider, ServesItsTableWithKeyCountInAStableIndexOrder) {
    auto provider = test::HwmonFixture::provider(test::hwmonMachine("intel-laptop"));
    ASSERT_EQ(provider->keyCount(), 17u);
    EXPECT_EQ(provider->keyAtIndex(0), smc_encode::code("#KEY"));
    EXPECT_EQ(valueOf(*provider, "#KEY"), smc_encode::ui32(17));
    EXPECT_EQ(provider->keyAtIndex(16), smc_encode::code("Ts11"));
    EXPECT_EQ(provider->keyAtIndex(17), std::nullopt);

    auto info = provider->keyInfo(smc_encode::code("#KEY"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataSize, 4u);
    EXPECT_EQ(info->dataType, smc_encode::code("ui32"));
    info = provider->keyInfo(smc_encode::code("FNum"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataSize, 1u);
    EXPECT_EQ(info->dataType, smc_encode::code("ui8 "));

    EXPECT_EQ(provider->keyInfo(smc_encode::code("TC0P")), std::nullopt);
    EXPECT_EQ(valueOf(*provider, "TC0P"), std::nullopt);

    // A second start over the same machine answers the same keys in the same order.
    auto again = test::HwmonFixture::provider(test::hwmonMachine("intel-laptop"));
    EXPECT_EQ(test::describe(*again), test::describe(*provider));
}

TEST(SourcesProvider, ServesReadingsInTheControllersTypesAbsurdOnesIncluded) {
    struct Case {
        const char* machine;
        const char* key;
        std::optional<double> value;  // as the client decodes it
    };
    const Case cases[] = {
        {"intel-laptop", "Tp00", 53.0},
        {"intel-laptop", "TH01", 38.85},
        {"intel-laptop", "F0Ac", 2650},
        {"intel-laptop", "FNum", 1},
        {"intel-mac", "TC0P", 51.5},
        {"intel-mac", "F1Ac", 1998},
        {"intel-mac", "F0Mx", 6200},
        {"apple-silicon", "TCMz", 71.25},
        {"apple-silicon", "F0Mn", 1200},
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
        EXPECT_EQ(decoded(*provider, c.key).has_value(), c.value.has_value()) << c.machine << " " << c.key;
        if (c.value) {
            EXPECT_NEAR(decoded(*provider, c.key).value_or(0), *c.value, 1e-2) << c.machine << " " << c.key;
        }
    }
}

TEST(SourcesProvider, AReadThatFailsOrASensorThatDisappearsIsAMissingValue) {
    test::MachineCopy machine("intel-laptop");
    auto provider = test::HwmonFixture::provider(machine.path());
    const fs::path coretemp = machine.path() / "hwmon" / "hwmon3";
    const fs::path nvme = machine.path() / "hwmon" / "hwmon2";
    ASSERT_EQ(valueOf(*provider, "Tp01"), smc_encode::flt(54.0f));

    fs::remove(coretemp / "temp2_input");  // the sensor is gone
    fs::remove(nvme / "temp1_input");
    fs::create_directory(nvme / "temp1_input");  // read() fails on it
    EXPECT_EQ(valueOf(*provider, "Tp01"), std::nullopt);
    EXPECT_EQ(valueOf(*provider, "TH00"), std::nullopt);
    EXPECT_EQ(valueOf(*provider, "Tp02"), smc_encode::flt(55.0f));
    // Info stays: the key is still in the table, it just does not answer.
    EXPECT_TRUE(provider->keyInfo(smc_encode::code("Tp01")));

    write(coretemp / "temp2_input", "61000");
    EXPECT_EQ(valueOf(*provider, "Tp01"), smc_encode::flt(61.0f));
}

TEST(SourcesProvider, SystemPowerFollowsTheBatteryStatus) {
    test::MachineCopy machine("intel-laptop");
    auto provider = test::HwmonFixture::provider(machine.path());
    const fs::path battery = machine.path() / "power_supply" / "BAT0";
    EXPECT_EQ(valueOf(*provider, "PSTR"), std::nullopt);  // charging

    write(battery / "status", "Discharging");
    EXPECT_NEAR(decoded(*provider, "PSTR").value_or(0), 12.45 * 1.32, 1e-4);
    // Some drivers report a discharge as a negative current.
    write(battery / "current_now", "-1320000");
    EXPECT_NEAR(decoded(*provider, "PSTR").value_or(0), 12.45 * 1.32, 1e-4);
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
