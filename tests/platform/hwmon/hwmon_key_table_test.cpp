/*
 * Checks which four-character key each hwmon channel is served under, and with what type, value
 * source, group and name. The parameterized tests build an HwmonFixture from a recorded machine,
 * take its key table and compare it with the rows in machines(); one of them also renumbers the
 * hwmon folders and expects the same result. The remaining tests mostly feed hand-made chips
 * straight to HwmonKeyTable::from, to reach label clashes, fan limits and numbering rules one at a
 * time. Keys refer to chips by index and to attributes by handle, so served() turns both back into
 * names before anything is compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/sensor.h"
#include "core/smc/smc.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/hwmon/hwmon_offer.h"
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
    // Left empty for fan, count and power rows, which makes the group check skip them.
    std::optional<SensorGroup> group;
};

// Resolves a key to text that does not depend on chip indices or handles, since both can change
// with folder order. A key for chip 0 and some handle becomes "thinkpad/fan1_input", for example.
// The fixture must be the one the table was built from, or the indices point at other chips.
std::string sourceOf(const HwmonFixture& fixture, const HwmonKey& key) {
    switch (key.source) {
        case HwmonKey::Source::reading:
            return fixture.chips[key.chip].name + "/" + fixture.attribute(key.chip, key.handle);
        case HwmonKey::Source::batteryPower:
            return "battery";
        case HwmonKey::Source::constant:
            break;
    }
    // The cast drops any fraction, so a fan count of 2 prints as "=2" and matches the row text
    // exactly.
    return "=" + std::to_string(static_cast<int>(key.constant));
}

// Keeps the table's own order, so comparing the result with a list of rows checks the order as
// well as the content.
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

// In a made-up temperature key the third character counts the chips within a group and the fourth
// counts the channels that chip has there. On nct-desktop coretemp is the first processor chip,
// with Tp00 to Tp09 and then Tp0a for its eleventh channel, while the board chip's processor
// inputs start at Tp10. Channels are counted as they are present, not by the driver's number:
// k10temp's temp1 and temp3 become Tp00 and Tp01.
const std::vector<Machine>& machines() {
    using G = SensorGroup;
    // Rows must be listed by character code, where digits come before capitals and capitals before
    // small letters. That is why F0Ac precedes FNum, and TW00 precedes Tg00. A row in the wrong
    // place fails the mapping test even when its content is right.
    static const std::vector<Machine> all = {
        {"intel-laptop",
         {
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
        // a channel the device tree does not name gets a key by its label. The controller's system power
        // wins over the battery's.
        {"apple-silicon",
         {
             {"F0Ac", "flt", "macsmc_hwmon/fan1_input", {}},
             {"F0Mn", "flt", "macsmc_hwmon/fan1_min", {}},
             {"F0Mx", "flt", "macsmc_hwmon/fan1_max", {}},
             {"FNum", "ui8", "=1", {}},
             {"PSTR", "flt", "macsmc_hwmon/power2_input", {}},
             {"TB0T", "flt", "macsmc_hwmon/temp5_input", G::battery},
             {"TCMz", "flt", "macsmc_hwmon/temp2_input", G::cpu},
             {"TH0x", "flt", "macsmc_hwmon/temp6_input", G::storage},
             {"TW0P", "flt", "macsmc_hwmon/temp7_input", G::wireless},
             {"Ta00", "flt", "macsmc_hwmon/temp8_input", G::airflow},
             {"Tg0f", "flt", "macsmc_hwmon/temp3_input", G::gpu},
             {"Tp09", "flt", "macsmc_hwmon/temp4_input", G::cpu},
             {"Ts0P", "flt", "macsmc_hwmon/temp1_input", G::chassis},
         }},
        // A desktop board: a label that names the processor files a Super-I/O input under CPU, fans keep
        // the chip's own numbering (F5 is fan7), and the floating inputs are keys like any other.
        {"nct-desktop",
         {
             {"F0Ac", "flt", "nct6798/fan1_input", {}},
             {"F0Mn", "flt", "nct6798/fan1_min", {}},
             {"F1Ac", "flt", "nct6798/fan2_input", {}},
             {"F1Mn", "flt", "nct6798/fan2_min", {}},
             {"F2Ac", "flt", "nct6798/fan3_input", {}},
             {"F2Mn", "flt", "nct6798/fan3_min", {}},
             {"F3Ac", "flt", "nct6798/fan4_input", {}},
             {"F3Mn", "flt", "nct6798/fan4_min", {}},
             {"F4Ac", "flt", "nct6798/fan5_input", {}},
             {"F4Mn", "flt", "nct6798/fan5_min", {}},
             {"F5Ac", "flt", "nct6798/fan7_input", {}},
             {"F5Mn", "flt", "nct6798/fan7_min", {}},
             {"FNum", "ui8", "=6", {}},
             {"TH00", "flt", "nvme/temp1_input", G::storage},
             {"TH01", "flt", "nvme/temp2_input", G::storage},
             {"TH02", "flt", "nvme/temp3_input", G::storage},
             {"Tp00", "flt", "coretemp/temp1_input", G::cpu},
             {"Tp01", "flt", "coretemp/temp2_input", G::cpu},
             {"Tp02", "flt", "coretemp/temp6_input", G::cpu},
             {"Tp03", "flt", "coretemp/temp10_input", G::cpu},
             {"Tp04", "flt", "coretemp/temp14_input", G::cpu},
             {"Tp05", "flt", "coretemp/temp18_input", G::cpu},
             {"Tp06", "flt", "coretemp/temp22_input", G::cpu},
             {"Tp07", "flt", "coretemp/temp30_input", G::cpu},
             {"Tp08", "flt", "coretemp/temp31_input", G::cpu},
             {"Tp09", "flt", "coretemp/temp32_input", G::cpu},
             {"Tp0a", "flt", "coretemp/temp33_input", G::cpu},
             {"Tp10", "flt", "nct6798/temp2_input", G::cpu},
             {"Tp11", "flt", "nct6798/temp7_input", G::cpu},
             {"Ts00", "flt", "acpitz/temp1_input", G::chassis},
             {"Tx00", "flt", "nct6798/temp1_input", G::other},
             {"Tx01", "flt", "nct6798/temp3_input", G::other},
             {"Tx02", "flt", "nct6798/temp4_input", G::other},
             {"Tx03", "flt", "nct6798/temp5_input", G::other},
             {"Tx04", "flt", "nct6798/temp6_input", G::other},
             {"Tx05", "flt", "nct6798/temp8_input", G::other},
         }},
        // dell_smm's "CPU" is the machine's only processor reading.
        {"dell-desktop",
         {
             {"F0Ac", "flt", "dell_smm/fan1_input", {}},
             {"F0Mn", "flt", "dell_smm/fan1_min", {}},
             {"F0Mx", "flt", "dell_smm/fan1_max", {}},
             {"FNum", "ui8", "=1", {}},
             {"Ta00", "flt", "dell_smm/temp2_input", G::airflow},
             {"Tp00", "flt", "dell_smm/temp1_input", G::cpu},
             {"Ts00", "flt", "acpitz/temp1_input", G::chassis},
             {"Ts10", "flt", "dell_smm/temp3_input", G::chassis},
             {"Tx00", "flt", "pch_skylake/temp1_input", G::other},
         }},
        // The ACPI fan device repeats the embedded controller's fan and is not served.
        {"amd-thinkpad",
         {
             {"F0Ac", "flt", "thinkpad/fan1_input", {}},
             {"FNum", "ui8", "=1", {}},
             {"PSTR", "flt", "battery", {}},
             {"TH00", "flt", "nvme/temp1_input", G::storage},
             {"TW00", "flt", "iwlwifi_1/temp1_input", G::wireless},
             {"Tg00", "flt", "amdgpu/temp1_input", G::gpu},
             {"Tg10", "flt", "thinkpad/temp2_input", G::gpu},
             {"Tp00", "flt", "k10temp/temp1_input", G::cpu},
             {"Tp10", "flt", "thinkpad/temp1_input", G::cpu},
             {"Ts00", "flt", "thinkpad/temp3_input", G::chassis},
             {"Ts01", "flt", "thinkpad/temp4_input", G::chassis},
         }},
        {"macbook-2007",
         {
             {"F0Ac", "fpe2", "applesmc/fan1_input", {}},
             {"F0Mn", "fpe2", "applesmc/fan1_min", {}},
             {"F0Mx", "fpe2", "applesmc/fan1_max", {}},
             {"FNum", "ui8", "=1", {}},
             {"TB0T", "sp78", "applesmc/temp1_input", G::battery},
             {"TC0D", "sp78", "applesmc/temp2_input", G::cpu},
             {"TC0P", "sp78", "applesmc/temp3_input", G::cpu},
             {"TM0P", "sp78", "applesmc/temp4_input", G::memory},
             {"TN0P", "sp78", "applesmc/temp5_input", G::storage},
             {"Th0H", "sp78", "applesmc/temp6_input", G::other},
             {"Tp00", "flt", "coretemp/temp2_input", G::cpu},
             {"Tp01", "flt", "coretemp/temp3_input", G::cpu},
             {"Ts0P", "sp78", "applesmc/temp7_input", G::chassis},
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
    // Comparing whole lists makes an extra key fail just as a missing, misplaced or wrongly typed
    // one does.
    EXPECT_EQ(served(fixture, table), expected);

    for (const auto& row : machine.rows) {
        if (row.group) {
            // The group is worked out from the key's text alone, without the table. This confirms
            // that the letters chosen for a made-up key really land the sensor in the intended
            // group.
            EXPECT_EQ(SensorGroup::of(row.key), *row.group) << row.key;
        }
    }
}

TEST_P(MachineMapping, KeysAreUniqueFourCharacterCodesInCodeOrder) {
    HwmonFixture fixture(test::hwmonMachine(GetParam().name));
    auto table = fixture.table();
    std::set<std::uint32_t> codes;
    // Starting from zero lets the first key go through the same strict comparison as the others.
    // Strictly rising codes already rule out duplicates; the set is there to report a repeated key
    // by name.
    std::uint32_t previous = 0;
    for (const auto& key : table.keys()) {
        EXPECT_EQ(key.key.size(), 4u) << key.key;
        const std::uint32_t code = smc_encode::code(key.key);
        EXPECT_TRUE(codes.insert(code).second) << key.key << " twice";
        EXPECT_GT(code, previous) << key.key;
        previous = code;
        // Compares addresses, not contents: find has to return the entry held in the table itself.
        // The table therefore has to outlive any pointer obtained from it.
        EXPECT_EQ(table.find(key.key), &key);
    }
    // No fixture serves this key, so the lookup has to report it as absent with a null pointer.
    EXPECT_EQ(table.find("ZZZZ"), nullptr);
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
    // This is a sort by path text, so hwmon10 comes before hwmon2. First and last below mean
    // positions in this order, not the lowest and highest hwmon numbers.
    std::sort(folders.begin(), folders.end());
    // All folders move to temporary names before any gets its new number. Renaming directly could
    // hit a number that another folder still holds, and the rename would fail or replace it.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        fs::rename(folders[i], copy.path() / "hwmon" / ("tmp" + std::to_string(i)));
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // With four folders the new numbers are 6, 4, 5 and 0: the first goes behind all others
        // and the last comes to the front. The numbers never collide, because the middle folders
        // take 4 up to the folder count plus one, and the first takes the count plus two. A single
        // folder simply becomes hwmon3.
        std::size_t number = i == 0 ? folders.size() + 2 : i == folders.size() - 1 ? 0 : i + 3;
        fs::rename(copy.path() / "hwmon" / ("tmp" + std::to_string(i)),
                   copy.path() / "hwmon" / ("hwmon" + std::to_string(number)));
    }
    HwmonFixture renumbered(copy.path());
    if (folders.size() > 1) {
        // Proves that the renumbering changed which chip is listed first. Without it the
        // comparison below could pass on an unchanged order and show nothing. With one folder
        // there is no order to change, so the check is skipped.
        ASSERT_NE(renumbered.chips.front().name, original.chips.front().name);
    }
    // Chip indices differ between the two tables by now, so this comparison works only because
    // served() writes chip and attribute names.
    EXPECT_EQ(served(renumbered, renumbered.table()), before);
}

// The generator names each case after its machine, so a failure shows "intel_laptop" rather than a
// bare index. Machine names must stay unique after dashes turn into underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, MachineMapping, ::testing::ValuesIn(machines()),
                         [](const auto& info) { return test::testName(info.param.name); });

// Builds a chip in memory with no files behind it, for tests that look at keys and never read a
// value. Labels stay exactly as given, including empty ones, whereas HwmonFixture replaces an
// empty label with the feature's name. Two chips given the same name also share a path.
HwmonChip chip(std::string name, std::vector<std::pair<std::string, std::string>> temperatureLabels,
               int fans = 0) {
    HwmonChip c;
    c.name = std::move(name);
    c.path = "/sys/class/hwmon/" + c.name;
    // Handles run on across both loops, so they are unique within the chip: with two fans, the
    // first temperature gets handle 2.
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
    // FNum is expected although neither chip has a fan, because the fan count is served even when
    // it is zero.
    EXPECT_EQ(keysOf(table), (std::vector<std::string>{"FNum", "Tp00", "Tp01", "Tp02", "Tp03"}));
    // Index 3 is Tp02, the first key left for coretemp once applesmc has claimed Tp00 and Tp01.
    // Coretemp is listed first here, so the controller's labels must win regardless of list order.
    EXPECT_EQ(table.keys()[3].chip, 0u);
}

TEST(HwmonKeyTable, UnusableControllerLabelsGetKeysInNoGroup) {
    // Not four letters or digits, not a temperature key, or a key already served.
    auto table = HwmonKeyTable::from(
        {chip(
            "applesmc",
            {{"temp1", "TC0"}, {"temp2", "T C0"}, {"temp3", "FNum"}, {"temp4", "TC0P"}, {"temp5", "TC0P"}})},
        false);
    // Five channels give five temperature keys: one TC0P and four made-up ones. None is dropped
    // for having a bad label. Only the key names are compared, so this does not settle which of
    // the two TC0P channels keeps the label.
    EXPECT_EQ(keysOf(table), (std::vector<std::string>{"FNum", "TC0P", "Tx00", "Tx01", "Tx02", "Tx03"}));
}

TEST(HwmonKeyTable, OtherChipsAreNumberedWithinTheirGroupAndBatteriesCountOn) {
    auto table =
        HwmonKeyTable::from({chip("nvme", {{"temp1", "Composite"}}), chip("drivetemp", {{"temp1", ""}}),
                             chip("nct6798", {{"temp1", "SYSTIN"}}), chip("BAT1", {{"temp1", ""}}),
                             chip("BAT0", {{"temp1", ""}, {"temp2", ""}}),
                             chip("mt7921_phy0", {{"temp1", ""}}), chip("ath11k_hwmon", {{"temp1", ""}}),
                             chip("spd5118", {{"temp1", ""}}), chip("macsmc_battery", {{"temp1", ""}})},
                            false);
    // Most groups number the chip in the third character, as in TH00 and TH10, or TW00 and TW10.
    // Batteries instead use that character as one running count over all battery channels and end
    // in T, so BAT0's two channels take TB0T and TB1T.
    EXPECT_EQ(keysOf(table), (std::vector<std::string>{"FNum", "TB0T", "TB1T", "TB2T", "TB3T", "TH00", "TH10",
                                                       "TW00", "TW10", "Tm00", "Tx00"}));
    // BAT0 before BAT1 and both before macsmc_battery: by name, not by the order libsensors listed them.
    EXPECT_EQ(table.find("TB0T")->chip, 4u);
    // BAT1 lands on the third battery key, not the second, because BAT0 has already used two.
    EXPECT_EQ(table.find("TB2T")->chip, 3u);
    EXPECT_EQ(table.find("TB3T")->chip, 8u);
    // drivetemp sorts before nvme.
    EXPECT_EQ(table.find("TH00")->chip, 1u);
}

TEST(HwmonKeyTable, FansBeyondTenAreLeftOutAndAChipsOwnPowerIsNeverTheSystems) {
    // Twelve fans are two more than the single digit in a fan key can number, so the table should
    // stop at F9Ac.
    auto many = chip("nct6798", {}, 12);
    // Handle 99 stays clear of the fans' handles, which run from 0 to 11.
    HwmonChip::Feature cpuPower{HwmonChip::Kind::power, "power1", "Total System Power", 99, {}, {}};
    many.features.push_back(cpuPower);  // a label alone does not make a generic chip a controller
    auto table = HwmonKeyTable::from({many}, false);
    EXPECT_EQ(table.find("FNum")->constant, 10);
    EXPECT_NE(table.find("F9Ac"), nullptr);
    // A four-character lookup, since an eleventh fan's key written in full would be five
    // characters long.
    EXPECT_EQ(table.find("F10A"), nullptr);
    // The chip does offer a power channel and there is no battery, so a system power key could
    // come only from mistaking the chip's own reading for the machine's.
    EXPECT_EQ(table.find("PSTR"), nullptr);
    // Fans alone are enough to count as having a sensor. The next two lines cover the other ends:
    // nothing at all does not count, and a battery without any chip does.
    EXPECT_TRUE(table.hasSensor());
    EXPECT_FALSE(HwmonKeyTable::from({}, false).hasSensor());
    EXPECT_TRUE(HwmonKeyTable::from({}, true).hasSensor());
}

TEST(HwmonKeyTable, MadeUpKeysCarryTheDriversNameAndBoardInputsAMarkForUnwired) {
    struct Case {
        const char* machine;
        const char* key;
        const char* name;  // empty: a controller's own key, which the catalogue names
        std::optional<double> unwiredFrom;
    };
    // Most made-up names join the label and the chip with a dot, while coretemp and k10temp labels
    // stand alone. An acpitz channel without a label appears as "temp1" because the fixture fills
    // in the feature's name. The unwired mark is a temperature in degrees; the fixture takes a
    // channel's limit from its maximum file, which is how a chip's own limit gets into the
    // expected value.
    const Case cases[] = {
        {"nct-desktop", "Tp00", "Package id 0", std::nullopt},
        {"nct-desktop", "Tp02", "Core 4", std::nullopt},
        {"nct-desktop", "Tp10", "CPUTIN · nct6798", 80.0},  // the chip's own limit, under 100
        {"nct-desktop", "Tp11", "PECI Agent 0 Calibration · nct6798", 100.0},
        {"nct-desktop", "Tx03", "AUXTIN2 · nct6798", 90.0},
        {"nct-desktop", "TH00", "Composite · nvme", std::nullopt},
        {"nct-desktop", "Ts00", "temp1 · acpitz", std::nullopt},
        {"nct-desktop", "F1Ac", "Fan 2", std::nullopt},
        {"nct-desktop", "F5Ac", "Fan 7", std::nullopt},  // by the driver's number: there is no fan6
        {"dell-desktop", "Tp00", "CPU · dell_smm", std::nullopt},
        {"dell-desktop", "Ta00", "Ambient · dell_smm", std::nullopt},
        {"dell-desktop", "F0Ac", "Processor Fan", std::nullopt},
        {"amd-thinkpad", "Tp00", "Tctl", std::nullopt},
        {"amd-thinkpad", "Tg00", "edge · amdgpu", std::nullopt},
        {"amd-thinkpad", "Ts00", "temp3 · thinkpad", std::nullopt},
        {"amd-thinkpad", "F0Ac", "Fan 1", std::nullopt},
        {"macbook-2007", "Tp00", "Core 0", std::nullopt},
        {"macbook-2007", "TC0P", "", std::nullopt},
        {"macbook-2007", "F0Ac", "", std::nullopt},
    };
    for (const auto& c : cases) {
        HwmonFixture fixture(test::hwmonMachine(c.machine));
        auto table = fixture.table();
        const HwmonKey* key = table.find(c.key);
        // Must be a fatal check, because the lines after it dereference the pointer.
        ASSERT_NE(key, nullptr) << c.machine << " " << c.key;
        EXPECT_EQ(key->name, c.name) << c.machine << " " << c.key;
        // An expected nullopt matches only a key with no mark at all, so a processor sensor that
        // wrongly gained one would fail here.
        EXPECT_EQ(key->unwiredFrom, c.unwiredFrom) << c.machine << " " << c.key;
    }
}

// Covers a chip whose channels split over several groups. From dell_smm, "GPU" joins graphics as
// Tg10 behind amdgpu, "SODIMM" goes to memory as Tm00, and "Other" falls back to the chip's usual
// group as Ts00. Containing "CPU" is not enough by itself: PCH_CHIP_CPU_MAX_TEMP stays in the
// ungrouped Tx keys.
TEST(HwmonKeyTable, ALabelThatNamesTheProcessorOrGraphicsWinsOverTheChip) {
    auto table = HwmonKeyTable::from(
        {chip("it8686", {{"temp1", "CPU Temp"}, {"temp2", "System 1"}, {"temp3", "PCH_CHIP_CPU_MAX_TEMP"}}),
         chip("amdgpu", {{"temp1", "edge"}, {"temp2", "junction"}, {"temp3", "mem"}}),
         chip("k10temp", {{"temp1", "Tctl"}, {"temp2", "Tdie"}, {"temp3", "Tccd1"}}),
         chip("dell_smm", {{"temp1", "GPU"}, {"temp2", "SODIMM"}, {"temp3", "Other"}}),
         chip("nvme", {{"temp1", "Composite"}}), chip("nvme", {{"temp1", "Composite"}})},
        false);
    // Nameless keys are left out, which is why the fan count does not appear in the expected list.
    std::vector<std::string> named;
    for (const auto& key : table.keys())
        if (!key.name.empty()) named.push_back(key.key + " " + key.name);
    // Two chips with the same driver name are told apart by a number on the second, "nvme 2", as
    // well as by TH00 and TH10. The order is again by key code, so graphics keys come before
    // memory and processor ones whatever the order of the chips above.
    EXPECT_EQ(named,
              (std::vector<std::string>{
                  "TH00 Composite · nvme", "TH10 Composite · nvme 2", "Tg00 edge · amdgpu",
                  "Tg01 junction · amdgpu", "Tg02 mem · amdgpu", "Tg10 GPU · dell_smm",
                  "Tm00 SODIMM · dell_smm", "Tp00 CPU Temp · it8686", "Tp10 Tctl", "Tp11 Tdie", "Tp12 Tccd1",
                  "Ts00 Other · dell_smm", "Tx00 System 1 · it8686", "Tx01 PCH_CHIP_CPU_MAX_TEMP · it8686"}));
}

}  // namespace
}  // namespace kestrune
