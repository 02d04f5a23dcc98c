/*
 * Checks what follows from a sensor's key: its group, its label when the sensor carries no name,
 * and its place in a sorted list. SensorGroup::of reads the group from the key, and Sensor::label
 * builds its text for that group unless the key has a label of its own. keyOrder is separate from
 * grouping and compares just the two key strings.
 */
#include "core/model/sensor.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

struct GroupCase {
    const char* key;
    SensorGroup::Case group;
    const char* label;
};

TEST(SensorGroupTest, KeysFallIntoGroupsAndCarryLabels) {
    // Case matters: Tp01 is a CPU key, TP0P a power key, and tp01 matches nothing. TB0T to TB2T
    // are numbered from one, so TB0T is sensor 1, while TB3T still counts as a battery but gets
    // the plain label. Empty and one-letter keys must fall through to other.
    const GroupCase cases[] = {
        {"TCMz", SensorGroup::cpu, "CPU die hotspot"},
        {"TB0T", SensorGroup::battery, "Battery sensor 1"},
        {"TB1T", SensorGroup::battery, "Battery sensor 2"},
        {"TB2T", SensorGroup::battery, "Battery sensor 3"},
        {"TB3T", SensorGroup::battery, "Battery sensor"},
        {"TW0P", SensorGroup::wireless, "Wi-Fi module"},
        {"Tp01", SensorGroup::cpu, "CPU sensor"},
        {"TP0P", SensorGroup::power, "Power delivery sensor"},
        {"Te05", SensorGroup::cpu, "CPU sensor"},
        {"Tg0f", SensorGroup::gpu, "GPU sensor"},
        {"TH0x", SensorGroup::storage, "SSD and storage sensor"},
        {"TN0n", SensorGroup::storage, "SSD and storage sensor"},
        {"Ts0S", SensorGroup::chassis, "Chassis and palm rest sensor"},
        {"TaLP", SensorGroup::airflow, "Airflow and ambient sensor"},
        {"TD0x", SensorGroup::power, "Power delivery sensor"},
        {"Tv0x", SensorGroup::power, "Power delivery sensor"},
        {"TZ0x", SensorGroup::other, "Other sensor"},
        {"T", SensorGroup::other, "Other sensor"},
        {"", SensorGroup::other, "Other sensor"},
        {"tp01", SensorGroup::other, "Other sensor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(SensorGroup::of(c.key), c.group);
        EXPECT_EQ((Sensor{c.key, 40.0}.label()), c.label);
    }
}

TEST(SensorGroupTest, TitlesAreIdentityAndOrder) {
    const auto& all = SensorGroup::allCases();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front().rawValue(), "CPU");
    EXPECT_EQ(all[3].rawValue(), "SSD and storage");
    EXPECT_EQ(all.back().rawValue(), "Other");
    // A group's enum value doubles as its index in allCases, so inserting or moving a case in one
    // place alone breaks this.
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<SensorGroup::Case>(i));
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// The sensor list's order: a chip's channels as the driver numbers them, whatever their identity.
TEST(SensorKeyOrder, RunsOfDigitsCompareAsNumbers) {
    // temp2 precedes temp10, though by characters '1' sorts before '2'. Tp09 precedes Tp0T, so
    // comparing the runs 09 and 0 by value alone would not give this order.
    const std::vector<std::string> ordered = {"TC0P",
                                              "Tp00",
                                              "Tp01",
                                              "Tp09",
                                              "Tp0T",
                                              "Tp0a",
                                              "Tp10",
                                              "coretemp@coretemp.0/temp2",
                                              "coretemp@coretemp.0/temp10",
                                              "nvme@0000:03:00.0/temp1",
                                              "nvme@0000:3d:00.0/temp1",
                                              "nvme@0000:3d:00.0/temp1#2",
                                              "nvme@0000:3d:00.0/temp1#10"};
    // Each pair is tried both ways round, and each key against itself, which must give false: a
    // sort needs a strict order.
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(keyOrder(ordered[i], ordered[j]), i < j) << ordered[i] << " / " << ordered[j];
}

}  // namespace
}  // namespace kestrune
