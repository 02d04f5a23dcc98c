#include "core/sampling/sampler.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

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

TEST(Sampler, FanSpeedsAndLimitsOutsideWhatAFanCanDoAreNoReading) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Fan reported;
        std::optional<Fan> kept;
    };
    const Case cases[] = {
        {"ordinary", {0, 2400, 1200, 6000}, Fan{0, 2400, 1200, 6000}},
        {"stopped", {0, 0, 1200, 6000}, Fan{0, 0, 1200, 6000}},
        {"at the bound", {0, 100000, 0, 100000}, Fan{0, 100000, 0, 100000}},
        {"negative speed", {0, -5, 1200, 6000}, std::nullopt},
        {"past the bound", {0, 100000.5, 0, 0}, std::nullopt},
        {"a wrapped counter", {0, 4294967296.0, 0, 0}, std::nullopt},
        {"not a number", {0, nan, 0, 0}, std::nullopt},
        {"infinite", {0, inf, 0, 0}, std::nullopt},
        {"minimum above maximum", {0, 3000, 6000, 2000}, Fan{0, 3000, 0, 0}},
        {"negative minimum", {0, 3000, -1, 6000}, Fan{0, 3000, 0, 6000}},
        {"maximum not a number", {0, 3000, 1200, nan}, Fan{0, 3000, 1200, 0}},
        {"absurd maximum", {0, 3000, 1200, 1e19}, Fan{0, 3000, 1200, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto kept = Sampler::checkedFans({c.reported});
        EXPECT_EQ(kept.empty() ? std::nullopt : std::optional<Fan>(kept.front()), c.kept);
    }
    // Identity survives the fans before it being dropped.
    auto kept = Sampler::checkedFans({{0, -5, 0, 0}, {1, nan, 0, 0}, {2, 1800, 0, 0}});
    EXPECT_EQ(kept, (std::vector<Fan>{{2, 1800, 0, 0}}));
}

TEST(Sampler, AKeyDroppedAfterAFailureComesBackAtTheNextDiscovery) {
    FakeIOKit iokit;
    addMachine(iokit);
    Sampler sampler(iokit);
    sampler.sample();
    auto* key = iokit.find(FakeIOKit::code4("Tg0P"));
    key->valueFails = true;  // one EIO
    EXPECT_FALSE(sampler.sample().readings.count("Tg0P"));
    key->valueFails = false;
    const int before = iokit.exchanges;
    // Dropped from the loop meanwhile: not asked again until the keys are discovered again.
    for (int i = 2; i < Sampler::rediscoveryInterval; ++i)
        EXPECT_FALSE(sampler.sample().readings.count("Tg0P"));
    EXPECT_EQ(iokit.exchanges - before, (Sampler::rediscoveryInterval - 2) * (2 + 2 + 3));
    EXPECT_TRUE(sampler.sample().readings.count("Tg0P"));
    EXPECT_EQ(sampler.keys().size(), 3u);
}

TEST(Sampler, NamesWhatStoppedAnsweringWhileTheRestIsSampled) {
    struct Stalled : SensorSources {
        std::vector<std::string> names;
        std::vector<std::string> notAnswering() const override { return names; }
    } stalled;
    FakeIOKit iokit;
    addMachine(iokit);
    Sampler sampler(iokit, &stalled);
    EXPECT_FALSE(sampler.sample().error);

    stalled.names = {"nvme Composite", "coretemp Core 0"};
    iokit.find(FakeIOKit::code4("TB0T"))->valueFails = true;  // what a missed deadline looks like
    SampleResult result = sampler.sample();
    EXPECT_EQ(result.error, "nvme Composite, coretemp Core 0 stopped answering");
    EXPECT_EQ(result.readings.size(), 2u);
    EXPECT_EQ(result.fans.size(), 1u);

    stalled.names.clear();
    EXPECT_FALSE(sampler.sample().error);
}

// What the platform says of its keys, fixed for a test.
class FixedDescriptions : public SensorSources {
public:
    explicit FixedDescriptions(SensorDescriptionMap map) : map_(std::move(map)) {}
    SensorDescriptionMap describe() override { return map_; }

private:
    SensorDescriptionMap map_;
};

TEST(Sampler, AnInputWhoseFirstReadingIsAtItsMarkStaysUnwiredUntilItReadsBelow) {
    FakeIOKit iokit;
    iokit.add("#KEY", "ui32", {0, 0, 0, 5});
    iokit.add("Tx00", "flt", flt(116.5f));  // floating
    iokit.add("Tx01", "flt", flt(31.0f));   // wired
    iokit.add("Tx02", "flt", flt(95.5f));   // at its own limit
    iokit.add("Tp00", "flt", flt(40.0f));   // not a board input: no mark
    FixedDescriptions descriptions({{"Tx00", {"AUXTIN0 · nct6798", 100.0}},
                                    {"Tx01", {"SYSTIN · nct6798", 100.0}},
                                    {"Tx02", {"AUXTIN2 · nct6798", 90.0}},
                                    {"Tp00", {"Core 0", std::nullopt}}});
    Sampler sampler(iokit, &descriptions);
    auto first = sampler.sample();
    EXPECT_EQ(first.unwired, (std::set<std::string>{"Tx00", "Tx02"}));
    EXPECT_EQ(first.readings.size(), 4u);  // read like any other: the store keeps them out of sight
    ASSERT_TRUE(first.descriptions);
    EXPECT_EQ(first.descriptions->at("Tp00").name, "Core 0");

    iokit.find(FakeIOKit::code4("Tx02"))->bytes = flt(60.0f);   // something is wired to it after all
    iokit.find(FakeIOKit::code4("Tx01"))->bytes = flt(120.0f);  // a wired input running hot stays shown
    EXPECT_EQ(sampler.sample().unwired, (std::set<std::string>{"Tx00"}));
    iokit.find(FakeIOKit::code4("Tx02"))->bytes = flt(95.5f);
    auto later = sampler.sample();
    EXPECT_EQ(later.unwired, (std::set<std::string>{"Tx00"}));
    EXPECT_EQ(later.descriptions, first.descriptions);  // one map from one opening
}

TEST(Sampler, AHeaderThatNeverTurnedAndHasNoMinimumIsNotAFan) {
    FakeIOKit iokit;
    iokit.add("#KEY", "ui32", {0, 0, 0, 7});
    iokit.add("TC0P", "flt", flt(45.0f));
    iokit.add("FNum", "ui8", {3});
    iokit.add("F0Ac", "flt", flt(0.0f));  // nothing connected, so far
    iokit.add("F1Ac", "flt", flt(0.0f));  // stopped, but it has a minimum: a fan at rest
    iokit.add("F1Mn", "flt", flt(1200.0f));
    iokit.add("F2Ac", "flt", flt(1150.0f));
    FixedDescriptions descriptions({{"F2Ac", {"Fan 7", std::nullopt}}});
    Sampler sampler(iokit, &descriptions);
    auto ids = [](const SampleResult& r) {
        std::vector<std::string> out;
        for (const Fan& f : r.fans) out.push_back(std::to_string(f.id) + " " + f.label());
        return out;
    };
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"1 Fan 2", "2 Fan 7"}));
    iokit.find(FakeIOKit::code4("F0Ac"))->bytes = flt(700.0f);  // it turns: from now on it is listed
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"0 Fan 1", "1 Fan 2", "2 Fan 7"}));
    iokit.find(FakeIOKit::code4("F0Ac"))->bytes = flt(0.0f);
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"0 Fan 1", "1 Fan 2", "2 Fan 7"}));
}

}  // namespace
}  // namespace kestrune
