#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/sensor.h"
#include "core/smc/smc.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/hwmon/hwmon_key_table.h"
#include "platform/iokit/smc_encode.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using test::HwmonFixture;

// One served key: its type, where its value comes from ("chip/attribute", "battery" or "=constant"),
// and, for a temperature, the catalogue group it must land in.
struct Row {
    std::string key;
    std::string type;
    std::string source;
    std::optional<SensorGroup> group;
};

std::string sourceOf(const HwmonFixture& fixture, const HwmonKey& key) {
    switch (key.source) {
        case HwmonKey::Source::reading:
            return fixture.chips[key.chip].name + "/" + fixture.attribute(key.chip, key.handle);
        case HwmonKey::Source::batteryPower:
            return "battery";
        case HwmonKey::Source::constant:
            break;
    }
    return "=" + std::to_string(static_cast<int>(key.constant));
}

std::vector<std::string> served(const HwmonFixture& fixture, const HwmonKeyTable& table) {
    std::vector<std::string> out;
    for (const auto& key : table.keys())
        out.push_back(key.key + " " + key.type + " " + sourceOf(fixture, key));
    return out;
}

struct Machine {
    std::string name;
    std::vector<Row> rows;  // in code order, as the table keeps them
};

const std::vector<Machine>& machines() {
    using G = SensorGroup;
    static const std::vector<Machine> all = {
        {"intel-laptop",
         {
             {"#KEY", "ui32", "=17", {}},
             {"F0Ac", "flt", "thinkpad/fan1_input", {}},
             {"FNum", "ui8", "=1", {}},
             {"PSTR", "flt", "battery", {}},
             {"TB0T", "flt", "BAT0/temp1_input", G::battery},
             {"TH00", "flt", "nvme/temp1_input", G::storage},
             {"TH01", "flt", "nvme/temp2_input", G::storage},
             {"TH02", "flt", "nvme/temp3_input", G::storage},
             {"TW00", "flt", "iwlwifi_1/temp1_input", G::wireless},
             {"Tp00", "flt", "coretemp/temp1_input", G::cpu},
             {"Tp01", "flt", "coretemp/temp2_input", G::cpu},
             {"Tp02", "flt", "coretemp/temp3_input", G::cpu},
             {"Tp03", "flt", "coretemp/temp4_input", G::cpu},
             {"Tp04", "flt", "coretemp/temp5_input", G::cpu},
             {"Ts00", "flt", "acpitz/temp1_input", G::chassis},
             {"Ts10", "flt", "thinkpad/temp1_input", G::chassis},
             {"Ts11", "flt", "thinkpad/temp2_input", G::chassis},
         }},
        // The GPU's own power (PPT) is not the machine's: the battery's discharge is.
        {"amd-laptop",
         {
             {"#KEY", "ui32", "=9", {}},
             {"FNum", "ui8", "=0", {}},
             {"PSTR", "flt", "battery", {}},
             {"TH00", "flt", "nvme/temp1_input", G::storage},
             {"TH01", "flt", "nvme/temp2_input", G::storage},
             {"TH02", "flt", "nvme/temp3_input", G::storage},
             {"Tg00", "flt", "amdgpu/temp1_input", G::gpu},
             {"Tp00", "flt", "k10temp/temp1_input", G::cpu},
             {"Tp01", "flt", "k10temp/temp3_input", G::cpu},
         }},
        // applesmc's labels are the controller's keys, served in its own types.
        {"intel-mac",
         {
             {"#KEY", "ui32", "=20", {}},
             {"F0Ac", "fpe2", "applesmc/fan1_input", {}},
             {"F0Mn", "fpe2", "applesmc/fan1_min", {}},
             {"F0Mx", "fpe2", "applesmc/fan1_max", {}},
             {"F1Ac", "fpe2", "applesmc/fan2_input", {}},
             {"F1Mn", "fpe2", "applesmc/fan2_min", {}},
             {"F1Mx", "fpe2", "applesmc/fan2_max", {}},
             {"FNum", "ui8", "=2", {}},
             {"PSTR", "flt", "battery", {}},
             {"TB0T", "sp78", "applesmc/temp1_input", G::battery},
             {"TC0D", "sp78", "applesmc/temp2_input", G::cpu},
             {"TC0P", "sp78", "applesmc/temp3_input", G::cpu},
             {"TM0P", "sp78", "applesmc/temp4_input", G::memory},
             {"TW0P", "sp78", "applesmc/temp8_input", G::wireless},
             {"Th1H", "sp78", "applesmc/temp5_input", G::other},
             {"Tp00", "flt", "coretemp/temp1_input", G::cpu},
             {"Tp01", "flt", "coretemp/temp2_input", G::cpu},
             {"Tp02", "flt", "coretemp/temp3_input", G::cpu},
             {"Tp0P", "sp78", "applesmc/temp6_input", G::cpu},
             {"Ts0P", "sp78", "applesmc/temp7_input", G::chassis},
         }},
        // macsmc_hwmon's keys come from the device tree, matched by label whatever the channel order;
        // a channel the device tree does not name gets a key in no group. The controller's system power
        // wins over the battery's.
        {"apple-silicon",
         {
             {"#KEY", "ui32", "=14", {}},
             {"F0Ac", "flt", "macsmc_hwmon/fan1_input", {}},
             {"F0Mn", "flt", "macsmc_hwmon/fan1_min", {}},
             {"F0Mx", "flt", "macsmc_hwmon/fan1_max", {}},
             {"FNum", "ui8", "=1", {}},
             {"PSTR", "flt", "macsmc_hwmon/power2_input", {}},
             {"TB0T", "flt", "macsmc_hwmon/temp5_input", G::battery},
             {"TCMz", "flt", "macsmc_hwmon/temp2_input", G::cpu},
             {"TH0x", "flt", "macsmc_hwmon/temp6_input", G::storage},
             {"TW0P", "flt", "macsmc_hwmon/temp7_input", G::wireless},
             {"Tg0f", "flt", "macsmc_hwmon/temp3_input", G::gpu},
             {"Tp09", "flt", "macsmc_hwmon/temp4_input", G::cpu},
             {"Ts0P", "flt", "macsmc_hwmon/temp1_input", G::chassis},
             {"Tx00", "flt", "macsmc_hwmon/temp8_input", G::other},
         }},
    };
    return all;
}

class MachineMapping : public ::testing::TestWithParam<Machine> {};

TEST_P(MachineMapping, ServesEachSensorUnderItsKeyTypeAndGroup) {
    const Machine& machine = GetParam();
    HwmonFixture fixture(test::hwmonMachine(machine.name));
    auto table = fixture.table();

    std::vector<std::string> expected;
    for (const auto& row : machine.rows) expected.push_back(row.key + " " + row.type + " " + row.source);
    EXPECT_EQ(served(fixture, table), expected);

    for (const auto& row : machine.rows) {
        if (row.group) {
            EXPECT_EQ(SensorGroup::of(row.key), *row.group) << row.key;
        }
    }
}

TEST_P(MachineMapping, KeysAreUniqueFourCharacterCodesInCodeOrder) {
    HwmonFixture fixture(test::hwmonMachine(GetParam().name));
    auto table = fixture.table();
    std::set<std::uint32_t> codes;
    std::uint32_t previous = 0;
    for (const auto& key : table.keys()) {
        EXPECT_EQ(key.key.size(), 4u) << key.key;
        EXPECT_EQ(key.code, smc_encode::code(key.key));
        EXPECT_TRUE(codes.insert(key.code).second) << key.key << " twice";
        EXPECT_GT(key.code, previous) << key.key;
        previous = key.code;
        EXPECT_EQ(table.find(key.code), &key);
    }
    EXPECT_EQ(table.find(smc_encode::code("ZZZZ")), nullptr);
}

TEST_P(MachineMapping, EverySensorKeepsItsKeyWhenTheKernelNumbersTheFoldersDifferently) {
    const std::string name = GetParam().name;
    HwmonFixture original(test::hwmonMachine(name));
    auto before = served(original, original.table());

    // Give the folders other numbers, the first and last swapped and the rest shifted: as another
    // boot may, when drivers load in another order.
    test::MachineCopy copy(name);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(copy.path() / "hwmon")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size(); ++i) {
        fs::rename(folders[i], copy.path() / "hwmon" / ("tmp" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::size_t number = i == 0 ? folders.size() + 2 : i == folders.size() - 1 ? 0 : i + 3;
        fs::rename(copy.path() / "hwmon" / ("tmp" + std::to_string(i)),
                   copy.path() / "hwmon" / ("hwmon" + std::to_string(number)));
    }
    HwmonFixture renumbered(copy.path());
    if (folders.size() > 1) {
        ASSERT_NE(renumbered.chips.front().name, original.chips.front().name);
    }
    EXPECT_EQ(served(renumbered, renumbered.table()), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MachineMapping, ::testing::ValuesIn(machines()),
                         [](const auto& info) { return test::testName(info.param.name); });

HwmonChip chip(std::string name, std::vector<std::pair<std::string, std::string>> temperatureLabels,
               int fans = 0) {
    HwmonChip c;
    c.name = std::move(name);
    c.path = "/sys/class/hwmon/" + c.name;
    int handle = 0;
    for (int i = 0; i < fans; ++i) {
        c.features.push_back({HwmonChip::Kind::fan, "fan" + std::to_string(i + 1), "", handle++, {}, {}});
    }
    for (auto& [feature, label] : temperatureLabels) {
        c.features.push_back({HwmonChip::Kind::temperature, feature, label, handle++, {}, {}});
    }
    return c;
}

std::vector<std::string> keysOf(const HwmonKeyTable& table) {
    std::vector<std::string> out;
    for (const auto& key : table.keys()) out.push_back(key.key);
    return out;
}

TEST(HwmonKeyTable, MadeUpKeysStepAsideForTheControllersOwn) {
    // An Intel Mac's applesmc has "Tp00" and "Tp01" of its own; coretemp's would-be keys move on.
    auto table = HwmonKeyTable::from({chip("coretemp", {{"temp1", "Package id 0"}, {"temp2", "Core 0"}}),
                                      chip("applesmc", {{"temp1", "Tp00"}, {"temp2", "Tp01"}})},
                                     false);
    EXPECT_EQ(keysOf(table), (std::vector<std::string>{"#KEY", "FNum", "Tp00", "Tp01", "Tp02", "Tp03"}));
    EXPECT_EQ(table.keys()[4].chip, 0u);
}

TEST(HwmonKeyTable, UnusableControllerLabelsGetKeysInNoGroup) {
    // Not four letters or digits, not a temperature key, or a key already served.
    auto table = HwmonKeyTable::from(
        {chip(
            "applesmc",
            {{"temp1", "TC0"}, {"temp2", "T C0"}, {"temp3", "FNum"}, {"temp4", "TC0P"}, {"temp5", "TC0P"}})},
        false);
    EXPECT_EQ(keysOf(table),
              (std::vector<std::string>{"#KEY", "FNum", "TC0P", "Tx00", "Tx01", "Tx02", "Tx03"}));
}

TEST(HwmonKeyTable, OtherChipsAreNumberedWithinTheirGroupAndBatteriesCountOn) {
    auto table =
        HwmonKeyTable::from({chip("nvme", {{"temp1", "Composite"}}), chip("drivetemp", {{"temp1", ""}}),
                             chip("nct6798", {{"temp1", "SYSTIN"}}), chip("BAT1", {{"temp1", ""}}),
                             chip("BAT0", {{"temp1", ""}, {"temp2", ""}}),
                             chip("mt7921_phy0", {{"temp1", ""}}), chip("ath11k_hwmon", {{"temp1", ""}}),
                             chip("spd5118", {{"temp1", ""}}), chip("macsmc_battery", {{"temp1", ""}})},
                            false);
    EXPECT_EQ(keysOf(table), (std::vector<std::string>{"#KEY", "FNum", "TB0T", "TB1T", "TB2T", "TB3T", "TH00",
                                                       "TH10", "TW00", "TW10", "Tm00", "Tx00"}));
    // BAT0 before BAT1 and both before macsmc_battery: by name, not by the order libsensors listed them.
    EXPECT_EQ(table.find(smc_encode::code("TB0T"))->chip, 4u);
    EXPECT_EQ(table.find(smc_encode::code("TB2T"))->chip, 3u);
    EXPECT_EQ(table.find(smc_encode::code("TB3T"))->chip, 8u);
    // drivetemp sorts before nvme.
    EXPECT_EQ(table.find(smc_encode::code("TH00"))->chip, 1u);
}

TEST(HwmonKeyTable, FansBeyondTenAreLeftOutAndAChipsOwnPowerIsNeverTheSystems) {
    auto many = chip("nct6798", {}, 12);
    HwmonChip::Feature cpuPower{HwmonChip::Kind::power, "power1", "Total System Power", 99, {}, {}};
    many.features.push_back(cpuPower);  // a label alone does not make a generic chip a controller
    auto table = HwmonKeyTable::from({many}, false);
    EXPECT_EQ(table.find(smc_encode::code("FNum"))->constant, 10);
    EXPECT_NE(table.find(smc_encode::code("F9Ac")), nullptr);
    EXPECT_EQ(table.find(smc_encode::code("F10A")), nullptr);
    EXPECT_EQ(table.find(smc_encode::code("PSTR")), nullptr);
    EXPECT_TRUE(table.hasSensor());
    EXPECT_FALSE(HwmonKeyTable::from({}, false).hasSensor());
    EXPECT_TRUE(HwmonKeyTable::from({}, true).hasSensor());
}

// Regression: an NVMe drive's 38.85 became the float 38.8499985 and was shown as 38.8, not 38.9.
TEST(HwmonKeyTable, FloatReadingsKeepTheirRoundingToOneDecimalAndAbsurdOnesGoThrough) {
    struct Case {
        double value;
        double tenths;  // round(value * 10), halves away from zero, as the sampler rounds
    };
    const Case cases[] = {{38.85, 389}, {41.85, 419},     {-0.05, -1},       {36.849, 368},
                          {7.35, 74},   {-273.15, -2732}, {65261.85, 652619}};
    for (const auto& c : cases) {
        auto bytes = HwmonKeyTable::encode("flt", c.value);
        ASSERT_TRUE(bytes);
        auto decoded = SMC::decode("flt", *bytes);
        ASSERT_TRUE(decoded);
        EXPECT_NEAR(*decoded, c.value, 1e-2) << c.value;
        EXPECT_EQ(std::round(*decoded * 10), c.tenths) << c.value;
    }
}

TEST(HwmonKeyTable, EncodesInTheControllersTypesAndRefusesWhatATypeCannotHold) {
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    struct Case {
        std::string type;
        std::optional<double> value;
        Bytes bytes;
    };
    const Case cases[] = {
        {"flt", 45.0, smc_encode::flt(45.0f)},
        {"sp78", 45.5, Bytes(std::vector<std::uint8_t>{0x2D, 0x80})},
        {"sp78", -127.0, smc_encode::sp78(-127.0)},
        // Saturating would turn these into 127.99, a plausible temperature.
        {"sp78", 128.0, std::nullopt},
        {"sp78", -273.15, std::nullopt},
        {"fpe2", 1800.0, Bytes(std::vector<std::uint8_t>{0x1C, 0x20})},
        {"fpe2", -1.0, std::nullopt},
        {"fpe2", 16384.0, std::nullopt},
        {"ui8", 2.0, Bytes(std::vector<std::uint8_t>{0x02})},
        {"ui8", 256.0, std::nullopt},
        {"ui32", 300.0, Bytes(std::vector<std::uint8_t>{0, 0, 1, 0x2C})},
        {"flt", std::nullopt, std::nullopt},
        {"fp88", 1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HwmonKeyTable::encode(c.type, c.value), c.bytes) << c.type << " " << c.value.value_or(-1);
        if (c.bytes) {
            EXPECT_EQ(HwmonKeyTable::dataSize(c.type), c.bytes->size()) << c.type;
        }
    }
}

}  // namespace
}  // namespace kestrune
