/*
 * Drives a Sampler through repeated calls to sample() and checks what each result holds, with the
 * hardware replaced by fakes. Some tests go through SmcSensors on a FakeIOKit, so key discovery,
 * decoding and exchange counts take part; others hand the Sampler a FakeSensorSources with a ready
 * offer and values. A typical test samples once to discover the sensors, changes the fake, then
 * samples again. The order of those calls matters, because the Sampler remembers between samples
 * which keys it dropped, which inputs look unwired and which fans have turned.
 */
#include "core/sampling/sampler.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/smc/smc_sensors.h"
#include "fakes/fake_iokit.h"
#include "fakes/fake_sensor_sources.h"

namespace kestrune {
namespace {

using test::FakeIOKit;
using test::FakeSensorSources;
// A using-declaration cannot name a class member at namespace scope, so a constant holding the
// function stands in for one.
constexpr auto flt = FakeIOKit::flt;

// All other fields keep their defaults, so comparing with this also proves that no sensor, fan or
// power figure came along with the error.
SampleResult onlyError(const char* text) {
    SampleResult result;
    result.error = text;
    return result;
}

// A small machine: three temperature keys, power and one fan.
void addMachine(FakeIOKit& iokit, int keyCount = 7) {
    // The count is big-endian and includes #KEY itself: the seven entries added here make the
    // default of 7. Just the low byte is filled, so keyCount must stay below 256.
    iokit.add("#KEY", "ui32", {0, 0, 0, static_cast<std::uint8_t>(keyCount)});
    iokit.add("TC0P", "flt", flt(45.25f));
    // Signed fixed point with eight fraction bits: 0x3200 is 12800, and 12800 / 256 = 50.0.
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
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    EXPECT_EQ(sampler.sample(), onlyError("Sensor access failed: AppleSMC service not found"));

    // The service is now found but opening it fails, so the second sample gets one step further
    // than the first and must report that step's error instead.
    iokit.services = {{"AppleSMC", 0x1001}};
    iokit.openResult = static_cast<kern_return_t>(0xe00002c1);
    EXPECT_EQ(sampler.sample(),
              onlyError("Sensor access failed: Could not open AppleSMC (error 0xe00002c1)"));
    EXPECT_FALSE(controller.isOpen());

    iokit.openResult = kIOReturnSuccess;
    // The same Sampler and controller recover without being rebuilt; discovery has to happen in
    // this sample, as no earlier one got through.
    SampleResult full = sampler.sample();
    // Temperatures are rounded to one decimal with halves going up: 45.25 becomes 45.3.
    EXPECT_EQ(full.readings(),
              (std::map<std::string, double>{{"TB0T", 30.0}, {"TC0P", 45.3}, {"Tg0P", 50.0}}));
    // The machine has no keys for the fan's limits, and a missing limit reads as 0.
    EXPECT_EQ(full.fans, (std::vector<Fan>{{0, 1200, 0, 0, "", false, "F0Ac"}}));
    // Power is not rounded as temperatures are; the tolerance covers the step from float to
    // double.
    EXPECT_NEAR(*full.systemPower, 23.456, 1e-5);
    EXPECT_FALSE(full.error);
}

TEST(Sampler, SteadyStateCostsOneExchangePerKeyPlusPowerAndFans) {
    FakeIOKit iokit;
    addMachine(iokit);
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    // The first sample also pays for discovering the keys, so it is kept out of the count.
    sampler.sample();
    int before = iokit.exchanges;
    sampler.sample();
    // The fan costs three exchanges although the machine has just F0Ac: its absent limits are
    // asked for at each sample too.
    EXPECT_EQ(iokit.exchanges - before, 3 + 2 + 3);  // keys + PSTR + FNum + 3 per fan
}

// Dropping lasts until the keys are discovered again, which the few samples taken here do not
// reach.
TEST(Sampler, AKeyThatFailsOnceIsDroppedForGood) {
    FakeIOKit iokit;
    addMachine(iokit);
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    sampler.sample();
    iokit.find(FakeIOKit::code4("Tg0P"))->valueFails = true;
    EXPECT_FALSE(sampler.sample().readings().contains("Tg0P"));
    iokit.find(FakeIOKit::code4("Tg0P"))->valueFails = false;
    // Taken after the key has been repaired: an unchanged count then shows that it was not asked,
    // rather than asked and refused.
    int readsBefore = iokit.valueReads[FakeIOKit::code4("Tg0P")];

    SampleResult later = sampler.sample();
    EXPECT_FALSE(later.readings().contains("Tg0P"));
    EXPECT_EQ(iokit.valueReads[FakeIOKit::code4("Tg0P")], readsBefore);
    EXPECT_EQ(sampler.dropped(), (std::set<std::string>{"Tg0P"}));
}

TEST(Sampler, PlausibilityRangesAndRounding) {
    struct Case {
        float reading;
        std::optional<double> stored;
    };
    // Both bounds are exclusive and tested before rounding. 1.04 passes and is stored as 1.0,
    // while an exact 1.0 is refused; 129.96 passes and is stored as 130.0, while 130.0 is refused.
    // Rounding first would lose both accepted edge readings.
    const Case temperatures[] = {
        {45.25f, 45.3},       {-0.04f, std::nullopt}, {0.5f, std::nullopt}, {129.96f, 130.0},
        {1.0f, std::nullopt}, {130.0f, std::nullopt}, {1.04f, 1.0},         {150.0f, std::nullopt},
    };
    for (const auto& c : temperatures) {
        SCOPED_TRACE(c.reading);
        FakeIOKit iokit;
        iokit.add("#KEY", "ui32", {0, 0, 0, 2});
        iokit.add("TC0P", "flt", flt(c.reading));
        SmcSensors controller(iokit);
        Sampler sampler(controller);
        auto readings = sampler.sample().readings();
        // Presence is checked before the lookup below, because operator[] would insert a 0 for a
        // missing key.
        EXPECT_EQ(readings.contains("TC0P"), c.stored.has_value());
        if (c.stored) {
            EXPECT_DOUBLE_EQ(readings["TC0P"], *c.stored);
        }
        EXPECT_TRUE(sampler.dropped().empty());  // implausible is not failed
    }

    // Here too both bounds are exclusive, 0 and 500. A float holds 499.5 exactly, so it can be
    // compared without a tolerance.
    const Case powers[] = {
        {0.0f, std::nullopt}, {500.0f, std::nullopt}, {-3.0f, std::nullopt}, {499.5f, 499.5}};
    for (const auto& c : powers) {
        SCOPED_TRACE(c.reading);
        FakeIOKit iokit;
        // There is no #KEY and no temperature key, so this also shows that power does not depend
        // on finding temperatures.
        iokit.add("PSTR", "flt", flt(c.reading));
        SmcSensors controller(iokit);
        EXPECT_EQ(Sampler(controller).sample().systemPower, c.stored);
    }
    FakeIOKit noPower;
    SmcSensors controller(noPower);
    EXPECT_FALSE(Sampler(controller).sample().systemPower);
}

TEST(Sampler, WhenEveryKeyFailsFansAndPowerKeepComing) {
    FakeIOKit iokit;
    addMachine(iokit);
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    sampler.sample();
    for (const char* key : {"TC0P", "Tg0P", "TB0T"}) iokit.find(FakeIOKit::code4(key))->valueFails = true;
    // The first round meets the failures, the second starts with the keys already failed; both
    // must give the same message.
    for (int i = 0; i < 2; ++i) {
        SampleResult result = sampler.sample();
        EXPECT_TRUE(result.sensors.empty());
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
    // The fields are number, speed, minimum and maximum. A speed outside 0 to 100000, both
    // included, discards the fan, whereas a bad limit just becomes 0 and the speed stays. When the
    // minimum exceeds the maximum, both limits become 0. NaN compares false with everything, so a
    // check must ask whether a value is inside the range, not whether it is outside.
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
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    sampler.sample();
    auto* key = iokit.find(FakeIOKit::code4("Tg0P"));
    key->valueFails = true;  // one EIO
    EXPECT_FALSE(sampler.sample().readings().count("Tg0P"));
    key->valueFails = false;
    const int before = iokit.exchanges;
    // Dropped from the loop meanwhile: not asked again until the keys are discovered again.
    for (int i = 2; i < Sampler::rediscoveryInterval; ++i)
        EXPECT_FALSE(sampler.sample().readings().count("Tg0P"));
    // Two samples precede the loop, so it ends one short of rediscovery and the count holds no
    // discovery traffic. Each sample costs 7: the two remaining keys, PSTR and FNum, and three for
    // the fan.
    EXPECT_EQ(iokit.exchanges - before, (Sampler::rediscoveryInterval - 2) * (2 + 2 + 3));
    EXPECT_TRUE(sampler.sample().readings().count("Tg0P"));
    EXPECT_TRUE(sampler.dropped().empty());
}

TEST(Sampler, NamesWhatStoppedAnsweringWhileTheRestIsSampled) {
    FakeSensorSources sources;
    for (const char* id :
         {"coretemp@coretemp.0/temp1", "nvme@0000:03:00.0/temp1", "thinkpad@thinkpad_hwmon/temp1"})
        sources.add(id, SensorGroup::other), sources.values[id] = 40;
    Sampler sampler(sources);
    EXPECT_FALSE(sampler.sample().error);

    // The names are joined in the order given here, not sorted. Core 0 keeps its value although it
    // is named, so two sensors are still expected below.
    sources.notAnswering = {"nvme Composite", "coretemp Core 0"};
    sources.values.erase("nvme@0000:03:00.0/temp1");  // what a missed deadline looks like
    SampleResult result = sampler.sample();
    EXPECT_EQ(result.error, "nvme Composite, coretemp Core 0 stopped answering");
    EXPECT_EQ(result.sensors.size(), 2u);

    // The nvme value is still missing, yet the error goes: it follows this list, not gaps in the
    // values.
    sources.notAnswering.clear();
    EXPECT_FALSE(sampler.sample().error);
}

// Every source's readings come with who each sensor is: the sample keeps its identity, name and group,
// and files a sensor under its source's group whatever its identity looks like.
TEST(Sampler, ReadingsKeepTheirSourcesIdentityNameAndGroup) {
    FakeSensorSources sources;
    sources.add("nvme@0000:03:00.0/temp1", SensorGroup::storage, "Composite · nvme");
    sources.add("amdgpu@0000:05:00.0/temp1", SensorGroup::gpu, "edge · amdgpu");
    sources.add("udisks@Samsung_SSD_870/temp", SensorGroup::storage, "Samsung SSD 870");
    sources.values = {{"nvme@0000:03:00.0/temp1", 35.04}, {"amdgpu@0000:05:00.0/temp1", 51}};
    // The 51 set above must not surface: a sleeping sensor is listed with 0 and its asleep flag.
    sources.asleep = {"amdgpu@0000:05:00.0/temp1"};
    // Must follow the assignment to values above, which replaces the whole map.
    sources.values["udisks@Samsung_SSD_870/temp"] = 33;
    sources.readAt["udisks@Samsung_SSD_870/temp"] = 1700000000;
    Sampler sampler(sources);
    const SampleResult result = sampler.sample();
    ASSERT_EQ(result.sensors.size(), 3u);  // sorted by identity
    EXPECT_EQ(result.sensors[0],
              (Sensor{"amdgpu@0000:05:00.0/temp1", 0, "edge · amdgpu", false, true, {}, SensorGroup::gpu}));
    EXPECT_EQ(
        result.sensors[1],
        (Sensor{
            "nvme@0000:03:00.0/temp1", 35.0, "Composite · nvme", false, false, {}, SensorGroup::storage}));
    EXPECT_EQ(result.sensors[2].readAt, 1700000000);
    EXPECT_EQ(result.asleep(), (std::set<std::string>{"amdgpu@0000:05:00.0/temp1"}));
    EXPECT_EQ(sources.reads.count("amdgpu@0000:05:00.0/temp1"), 0u);  // a sleeping device is not read
    EXPECT_EQ(sources.batches, 1);
}

TEST(Sampler, AnInputWhoseFirstReadingIsAtItsMarkStaysUnwiredUntilItReadsBelow) {
    FakeSensorSources sources;
    sources.add("nct6798@nct6775.656/temp4", SensorGroup::other, "AUXTIN0 · nct6798").unwiredFrom = 100.0;
    sources.add("nct6798@nct6775.656/temp1", SensorGroup::other, "SYSTIN · nct6798").unwiredFrom = 100.0;
    sources.add("nct6798@nct6775.656/temp6", SensorGroup::other, "AUXTIN2 · nct6798").unwiredFrom = 90.0;
    sources.add("coretemp@coretemp.0/temp2", SensorGroup::cpu, "Core 0");  // not a board input: no mark
    sources.values = {{"nct6798@nct6775.656/temp4", 116.5},
                      {"nct6798@nct6775.656/temp1", 31.0},
                      {"nct6798@nct6775.656/temp6", 95.5},
                      {"coretemp@coretemp.0/temp2", 40.0}};
    Sampler sampler(sources);
    // This first reading decides: 116.5 and 95.5 are above their marks of 100 and 90, 31 is below
    // its mark, and coretemp has none to compare with.
    auto first = sampler.sample();
    EXPECT_EQ(first.unwired,
              (std::set<std::string>{"nct6798@nct6775.656/temp4", "nct6798@nct6775.656/temp6"}));
    EXPECT_EQ(first.sensors.size(), 4u);  // read like any other: the store keeps them out of sight

    sources.values["nct6798@nct6775.656/temp6"] = 60.0;   // something is wired to it after all
    sources.values["nct6798@nct6775.656/temp1"] = 120.0;  // a wired input running hot stays shown
    EXPECT_EQ(sampler.sample().unwired, (std::set<std::string>{"nct6798@nct6775.656/temp4"}));
    // Back above its mark, but one reading below it has settled that the input is wired, and that
    // is not undone.
    sources.values["nct6798@nct6775.656/temp6"] = 95.5;
    EXPECT_EQ(sampler.sample().unwired, (std::set<std::string>{"nct6798@nct6775.656/temp4"}));
}

// Fans past the ten a controller's keys could number, each with its driver's name, numbered by their
// place in the offer.
TEST(Sampler, EveryFanOfferedIsSampledWithItsNameAndLimits) {
    FakeSensorSources sources;
    sources.add("coretemp@coretemp.0/temp1", SensorGroup::cpu);
    sources.values["coretemp@coretemp.0/temp1"] = 40;
    for (int f = 1; f <= 12; ++f) {
        const std::string id = "nct6798@nct6775.656/fan" + std::to_string(f);
        sources.offer.push_back(OfferedSensor{id, OfferedSensor::Kind::fan});
        sources.offer.back().name = "Fan " + std::to_string(f);
        sources.values[id] = 600.0 + f;
        if (f == 12) {
            // The minimum refers to its fan by position in the offer, so the index is taken before
            // the next push_back makes the offer longer.
            const std::size_t fan = sources.offer.size() - 1;
            sources.offer.push_back(OfferedSensor{id + "_min", OfferedSensor::Kind::fanMinimum});
            sources.offer.back().limits = fan;
            sources.values[id + "_min"] = 300;
        }
    }
    Sampler sampler(sources);
    const auto fans = sampler.sample().fans;
    ASSERT_EQ(fans.size(), 12u);
    // Sorting by identity would put fan10 to fan12 ahead of fan2 and leave fan9 in this place. The
    // speed is 600 + 12, and no maximum was offered, hence 0.
    EXPECT_EQ(fans[11], (Fan{11, 612, 300, 0, "Fan 12", false, "nct6798@nct6775.656/fan12"}));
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
    SmcSensors controller(iokit);
    Sampler sampler(controller);
    // Pairs the number with the label, which counts from one, so a renumbering after a skipped
    // header would show.
    auto ids = [](const SampleResult& r) {
        std::vector<std::string> out;
        for (const Fan& f : r.fans) out.push_back(std::to_string(f.id) + " " + f.label());
        return out;
    };
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"1 Fan 2", "2 Fan 3"}));
    iokit.find(FakeIOKit::code4("F0Ac"))->bytes = flt(700.0f);  // it turns: from now on it is listed
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"0 Fan 1", "1 Fan 2", "2 Fan 3"}));
    // Standing still again does not remove it: having turned once is remembered across samples, so
    // a fan that stops stays listed even without a minimum.
    iokit.find(FakeIOKit::code4("F0Ac"))->bytes = flt(0.0f);
    EXPECT_EQ(ids(sampler.sample()), (std::vector<std::string>{"0 Fan 1", "1 Fan 2", "2 Fan 3"}));
}

}  // namespace
}  // namespace kestrune
