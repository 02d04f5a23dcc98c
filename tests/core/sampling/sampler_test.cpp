#include "core/sampling/sampler.h"

#include <gtest/gtest.h>

#include "fakes/fake_iokit.h"

namespace kestrune {
namespace {

using test::FakeIOKit;
constexpr auto flt = FakeIOKit::flt;

SampleResult onlyError(const char* text) {
    SampleResult result;
    result.error = text;
    return result;
}

// A small machine: three temperature keys, power and one fan.
void addMachine(FakeIOKit& iokit, int keyCount = 7) {
    iokit.add("#KEY", "ui32", {0, 0, 0, static_cast<std::uint8_t>(keyCount)});
    iokit.add("TC0P", "flt", flt(45.25f));
    iokit.add("Tg0P", "sp78", {0x32, 0x00});  // 50.0
    iokit.add("TB0T", "flt", flt(30.0f));
    iokit.add("PSTR", "flt", flt(23.456f));
    iokit.add("FNum", "ui8", {1});
    iokit.add("F0Ac", "flt", flt(1200.0f));
}

TEST(Sampler, RetriesTheOpenAtEverySampleUntilItSucceeds) {
    FakeIOKit iokit;
    addMachine(iokit);
    iokit.services.clear();
    Sampler sampler(iokit);
    EXPECT_EQ(sampler.sample(), onlyError("Sensor access failed: AppleSMC service not found"));

    iokit.services = {{"AppleSMC", 0x1001}};
    iokit.openResult = static_cast<kern_return_t>(0xe00002c1);
    EXPECT_EQ(sampler.sample(),
              onlyError("Sensor access failed: Could not open AppleSMC (error 0xe00002c1)"));
    EXPECT_FALSE(sampler.isOpen());

    iokit.openResult = kIOReturnSuccess;
    SampleResult full = sampler.sample();
    EXPECT_EQ(full.readings, (std::map<std::string, double>{{"TB0T", 30.0}, {"TC0P", 45.3}, {"Tg0P", 50.0}}));
    EXPECT_EQ(full.fans, (std::vector<Fan>{{0, 1200, 0, 0}}));
    EXPECT_NEAR(*full.systemPower, 23.456, 1e-5);
    EXPECT_FALSE(full.error);
}

TEST(Sampler, SteadyStateCostsOneExchangePerKeyPlusPowerAndFans) {
    FakeIOKit iokit;
    addMachine(iokit);
    Sampler sampler(iokit);
    sampler.sample();
    int before = iokit.exchanges;
    sampler.sample();
    EXPECT_EQ(iokit.exchanges - before, 3 + 2 + 3);  // keys + PSTR + FNum + 3 per fan
}

TEST(Sampler, AKeyThatFailsOnceIsDroppedForGood) {
    FakeIOKit iokit;
    addMachine(iokit);
    Sampler sampler(iokit);
    sampler.sample();
    iokit.find(FakeIOKit::code4("Tg0P"))->valueFails = true;
    EXPECT_FALSE(sampler.sample().readings.contains("Tg0P"));
    iokit.find(FakeIOKit::code4("Tg0P"))->valueFails = false;
    int readsBefore = iokit.valueReads[FakeIOKit::code4("Tg0P")];

    SampleResult later = sampler.sample();
    EXPECT_FALSE(later.readings.contains("Tg0P"));
    EXPECT_EQ(iokit.valueReads[FakeIOKit::code4("Tg0P")], readsBefore);
    EXPECT_EQ(sampler.keys(), (std::vector<std::string>{"TC0P", "TB0T"}));
}

TEST(Sampler, PlausibilityRangesAndRounding) {
    struct Case {
        float reading;
        std::optional<double> stored;
    };
    const Case temperatures[] = {
        {45.25f, 45.3},       {-0.04f, std::nullopt}, {0.5f, std::nullopt}, {129.96f, 130.0},
        {1.0f, std::nullopt}, {130.0f, std::nullopt}, {1.04f, 1.0},         {150.0f, std::nullopt},
    };
    for (const auto& c : temperatures) {
        SCOPED_TRACE(c.reading);
        FakeIOKit iokit;
        iokit.add("#KEY", "ui32", {0, 0, 0, 2});
        iokit.add("TC0P", "flt", flt(c.reading));
        Sampler sampler(iokit);
        auto readings = sampler.sample().readings;
        EXPECT_EQ(readings.contains("TC0P"), c.stored.has_value());
        if (c.stored) {
            EXPECT_DOUBLE_EQ(readings["TC0P"], *c.stored);
        }
        EXPECT_EQ(sampler.keys(), std::vector<std::string>{"TC0P"});  // implausible is not failed
    }

    const Case powers[] = {
        {0.0f, std::nullopt}, {500.0f, std::nullopt}, {-3.0f, std::nullopt}, {499.5f, 499.5}};
    for (const auto& c : powers) {
        SCOPED_TRACE(c.reading);
        FakeIOKit iokit;
        iokit.add("PSTR", "flt", flt(c.reading));
        EXPECT_EQ(Sampler(iokit).sample().systemPower, c.stored);
    }
    FakeIOKit noPower;
    EXPECT_FALSE(Sampler(noPower).sample().systemPower);
}

TEST(Sampler, WhenEveryKeyFailsFansAndPowerKeepComing) {
    FakeIOKit iokit;
    addMachine(iokit);
    Sampler sampler(iokit);
    sampler.sample();
    for (const char* key : {"TC0P", "Tg0P", "TB0T"}) iokit.find(FakeIOKit::code4(key))->valueFails = true;
    for (int i = 0; i < 2; ++i) {
        SampleResult result = sampler.sample();
        EXPECT_TRUE(result.readings.empty());
        EXPECT_EQ(result.error, "Connected, but no temperature sensors were found");
        EXPECT_EQ(result.fans.size(), 1u);
        EXPECT_TRUE(result.systemPower);
    }
}

}  // namespace
}  // namespace kestrune
