// The machine's sensors through the whole road: sources, provider, sampler. Each machine's readings
// are the ones earlier versions gave under their made-up keys, now under the sensors' identities.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sampling/sampler.h"
#include "platform/hwmon/hwmon_fixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

struct Machine {
    std::string name;
    std::map<std::string, double> readings;
    std::vector<Fan> fans;
    std::optional<double> systemPower;
};

const Machine machines[] = {
    {"intel-laptop",
     {{"TB0T", 29.6},
      {"TH00", 38.9},
      {"TH01", 38.9},
      {"TH02", 41.9},
      {"TW00", 41.0},
      {"Tp00", 53.0},
      {"Tp01", 54.0},
      {"Tp02", 55.0},
      {"Tp03", 56.0},
      {"Tp04", 57.0},
      {"Ts00", 48.0},
      {"Ts10", 52.0},
      {"Ts11", 47.0}},
     {{0, 2650, 0, 0}},
     std::nullopt},
    // The drive's 65261.85 and -273.15 are left out by the sampler's range.
    {"amd-laptop", {{"TH00", 36.9}, {"Tg00", 47.0}, {"Tp00", 61.3}, {"Tp01", 58.5}}, {}, 14.25},
    {"intel-mac",
     {{"TB0T", 30.3},
      {"TC0D", 57.8},
      {"TC0P", 51.5},
      {"TM0P", 44.0},
      {"TW0P", 45.0},
      {"Th1H", 47.3},
      {"Tp00", 60.0},
      {"Tp01", 58.0},
      {"Tp02", 59.0},
      {"Tp0P", 40.0},
      {"Ts0P", 31.0}},
     {{0, 2000, 2000, 6200}, {1, 1998, 2000, 6200}},
     13.53},
    {"apple-silicon",
     {{"TB0T", 31.0},
      {"TCMz", 71.3},
      {"TH0x", 39.0},
      {"TW0P", 42.5},
      {"Ta00", 27.0},
      {"Tg0f", 52.0},
      {"Tp09", 64.5},
      {"Ts0P", 33.5}},
     {{0, 1200, 1200, 5700}},
     7.35},
};

class HwmonSample : public ::testing::TestWithParam<Machine> {};

// What a fan is beyond its name and identity, which the sources now give every fan.
std::vector<Fan> unnamed(std::vector<Fan> fans) {
    for (Fan& fan : fans) {
        fan.name.clear();
        fan.key.clear();
    }
    return fans;
}

// An earlier version's key, as the identity of its sensor on this machine.
std::string identity(const std::map<std::string, std::string>& renames, const std::string& key) {
    auto it = renames.find(key);
    return it == renames.end() ? key : it->second;
}

TEST_P(HwmonSample, TheSamplerReadsTheMachineAsEarlierVersionsDidUnderEachSensorsIdentity) {
    const Machine& machine = GetParam();
    auto provider = test::HwmonFixture::provider(test::hwmonMachine(machine.name));
    const auto renames = provider->legacyKeys();
    std::map<std::string, double> expected;
    for (const auto& [key, value] : machine.readings) expected[identity(renames, key)] = value;
    Sampler sampler(*provider);

    for (int round = 0; round < 2; ++round) {
        SampleResult result = sampler.sample();
        EXPECT_EQ(result.error, std::nullopt) << *result.error;
        EXPECT_EQ(result.readings(), expected);
        EXPECT_EQ(unnamed(result.fans), machine.fans);
        ASSERT_EQ(result.systemPower.has_value(), machine.systemPower.has_value());
        if (machine.systemPower) {
            EXPECT_NEAR(*result.systemPower, *machine.systemPower, 1e-4);
        }
        // Absurd readings are left out, not dropped: every temperature is still read.
        EXPECT_TRUE(sampler.dropped().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HwmonSample, ::testing::ValuesIn(machines),
                         [](const auto& info) { return test::testName(info.param.name); });

TEST(HwmonSample, ASensorThatStopsAnsweringIsDroppedForGood) {
    test::MachineCopy machine("intel-laptop");
    auto provider = test::HwmonFixture::provider(machine.path());
    const std::string core1 = identity(provider->legacyKeys(), "Tp01");
    EXPECT_EQ(core1, "coretemp@coretemp.0/temp2");
    Sampler sampler(*provider);
    ASSERT_EQ(sampler.sample().readings().count(core1), 1u);

    const fs::path input = machine.path() / "hwmon" / "hwmon3" / "temp2_input";
    fs::rename(input, input.string() + ".gone");
    EXPECT_EQ(sampler.sample().readings().count(core1), 0u);
    fs::rename(input.string() + ".gone", input);
    auto later = sampler.sample();
    EXPECT_EQ(later.readings().count(core1), 0u);
    EXPECT_EQ(later.sensors.size(), 12u);
}

}  // namespace
}  // namespace kestrune
