// The user's limits and names as the settings keep them: what is written reads back as it was, and
// anything else found under their keys, hand-edited or corrupt, reads as none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/alerts/sensor_limit.h"
#include "core/model/by_sensor.h"
#include "core/model/sensor_names.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

using Strings = std::vector<std::string>;

const std::string drive = "nvme@0000:03:00.0/temp1", fan = "nct6798@isa0290/fan2";

TEST(StoredSensorLimits, RoundTripKeepingEachOtherAndThoseOfSensorsGone) {
    test::MemoryUserDefaults defaults;
    EXPECT_TRUE(StoredSensorLimits::read(defaults).empty());
    EXPECT_TRUE(StoredSensorLimits::write(defaults, drive, SensorLimit{70}));
    EXPECT_TRUE(StoredSensorLimits::write(defaults, fan, SensorLimit{1000, true}));
    // 159 °F as the window converts it: read back to the same value, not a neighbour.
    EXPECT_TRUE(StoredSensorLimits::write(defaults, "TC0P", SensorLimit{(159 - 32) * 5.0 / 9.0}));
    const SensorLimits expected{{drive, {70}}, {fan, {1000, true}}, {"TC0P", {(159 - 32) * 5.0 / 9.0}}};
    EXPECT_EQ(StoredSensorLimits::read(defaults), expected);
    EXPECT_EQ(defaults.arrays[StoredSensorLimits::key][2], "nvme@0000:03:00.0/temp1\tabove\t70");

    EXPECT_TRUE(StoredSensorLimits::write(defaults, drive, std::nullopt));
    EXPECT_TRUE(StoredSensorLimits::write(defaults, drive, std::nullopt));  // none to remove
    EXPECT_EQ(StoredSensorLimits::read(defaults).size(), 2u);
    // Refused, and the stored ones kept as they were.
    EXPECT_FALSE(StoredSensorLimits::write(defaults, drive, SensorLimit{200}));
    EXPECT_FALSE(StoredSensorLimits::write(defaults, "tab\there", SensorLimit{70}));
    EXPECT_FALSE(StoredSensorLimits::write(defaults, std::string(129, 'k'), SensorLimit{70}));
    EXPECT_EQ(StoredSensorLimits::read(defaults).size(), 2u);
}

TEST(StoredSensorLimits, HostileOrHandEditedEntriesReadAsNone) {
    const Strings stored = {
        "TC0P\tabove\t70",                      // kept
        "TC0P\tabove\t20",                      // the same sensor again: the first stands
        "TC1P\tabove\t70 ",                     // not all a number
        "TC2P\tabove\t1e308",                   // out of range
        "TC3P\tabove\tnan",                     //
        "TC4P\tabove\tinf",                     //
        "TC5P\tbeyond\t70",                     // no such direction
        "TC6P\tabove",                          // a field short
        "TC7P\tabove\t70\textra",               // one too many
        "\tabove\t70",                          // no identity
        "T\x01P\tabove\t70",                    // not printable
        "F0Ac\tbelow\t0",                       // a fan limit that can never be passed
        "F1Ac\tbelow\t-5",                      //
        "F2Ac\tbelow\t1200",                    // kept
        std::string(129, 'k') + "\tabove\t70",  // longer than any identity
        "",
    };
    test::MemoryUserDefaults defaults;
    defaults.arrays[StoredSensorLimits::key] = stored;
    EXPECT_EQ(StoredSensorLimits::read(defaults), (SensorLimits{{"F2Ac", {1200, true}}, {"TC0P", {70}}}));
    // A string where a list belongs is none at all.
    test::MemoryUserDefaults other;
    other.strings[StoredSensorLimits::key] = "TC0P\tabove\t70";
    EXPECT_TRUE(StoredSensorLimits::read(other).empty());
}

TEST(StoredSensorLimits, AtMostFiveHundredAndTwelve) {
    test::MemoryUserDefaults defaults;
    Strings many;
    for (int i = 0; i < 600; ++i) many.push_back("T" + std::to_string(i) + "\tabove\t70");
    defaults.arrays[StoredSensorLimits::key] = many;
    EXPECT_EQ(StoredSensorLimits::read(defaults).size(), BySensor::entryLimit);
    // Full: another sensor is refused, one already there may change.
    EXPECT_FALSE(StoredSensorLimits::write(defaults, "Tnew", SensorLimit{70}));
    EXPECT_TRUE(StoredSensorLimits::write(defaults, "T0", SensorLimit{80}));
    EXPECT_EQ(defaults.arrays[StoredSensorLimits::key].size(), BySensor::entryLimit);
}

TEST(StoredSensorNames, RoundTripTrimmedAndAnEmptyNameRestoresTheDrivers) {
    test::MemoryUserDefaults defaults;
    EXPECT_TRUE(StoredSensorNames::write(defaults, drive, "  Boot drive "));
    EXPECT_TRUE(StoredSensorNames::write(defaults, fan, "Kühlung vorne \u00B7 \u6E29\u5EA6"));
    EXPECT_EQ(StoredSensorNames::read(defaults),
              (SensorNames{{drive, "Boot drive"}, {fan, "Kühlung vorne \u00B7 \u6E29\u5EA6"}}));
    EXPECT_TRUE(StoredSensorNames::write(defaults, drive, "   "));
    EXPECT_EQ(StoredSensorNames::read(defaults), (SensorNames{{fan, "Kühlung vorne \u00B7 \u6E29\u5EA6"}}));
    EXPECT_FALSE(StoredSensorNames::write(defaults, drive, "two\nlines"));
    EXPECT_FALSE(StoredSensorNames::write(defaults, drive, std::string(65, 'n')));
    EXPECT_EQ(StoredSensorNames::read(defaults).size(), 1u);
}

TEST(StoredSensorNames, HostileOrHandEditedEntriesReadAsNone) {
    struct Row {
        std::string name;
        bool usable;
    };
    const Row rows[] = {
        {"Case intake", true},
        {std::string(64, 'n'), true},
        {std::string(64, 'n') + "n", false},
        {std::string(32, '\xC3'), false},  // lead bytes without their followers
        {"\xC3\xA9t\xC3\xA9", true},       // "été"
        {"\xC0\xAF", false},               // an overlong '/'
        {"\xED\xA0\x80", false},           // a surrogate
        {"\xF4\x90\x80\x80", false},       // past U+10FFFF
        {"bell\x07", false},
        {"C1 \xC2\x85", false},  // a C1 control character
        {"tab\tname", false},    // an extra field
        {"", false},
        {"   ", false},
    };
    for (const Row& row : rows) {
        test::MemoryUserDefaults defaults;
        defaults.arrays[StoredSensorNames::key] = {"TC0P\t" + row.name};
        EXPECT_EQ(StoredSensorNames::read(defaults).size(), row.usable ? 1u : 0u) << row.name;
    }
}

}  // namespace
}  // namespace kestrune
