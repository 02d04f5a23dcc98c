#include "core/sampling/sensor_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/model/subscription.h"
#include "core/smc/smc_sensors.h"
#include "fakes/fake_iokit.h"
#include "fakes/fake_sensor_sources.h"
#include "support/fake_dispatch.h"
#include "support/memory_user_defaults.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using test::FakeIOKit;
using Strings = std::vector<std::string>;

class FakeSystemInfo : public SystemInfo {
public:
    int sysctlByName(const std::string& name, void* value, std::size_t* length) override {
        if (name != "machdep.cpu.brand_string" || !brand) return -1;  // leaves the length alone
        if (!value) {
            *length = brand->size() + 1;
        } else {
            *length = std::min(*length, brand->size() + 1);
            std::memcpy(value, brand->c_str(), *length);
        }
        return 0;
    }
    ThermalState thermalState() override { return thermal; }
    std::string machineName() override { return "MacBook Pro"; }

    std::optional<std::string> brand = "Apple M2 Pro";
    ThermalState thermal = ThermalState::nominal;
};

class CountingDefaults : public test::MemoryUserDefaults {
public:
    void setStringArray(const std::string& key, const Strings& value) override {
        ++saves;
        MemoryUserDefaults::setStringArray(key, value);
    }
    int saves = 0;
};

// A store on fakes: sampling happens when the test advances the clock or runs the queues.
struct Rig {
    Rig() {
        iokit.add("#KEY", "ui32", {0, 0, 0, 7});
        iokit.add("TW0P", "flt", FakeIOKit::flt(40.0f));
        iokit.add("Tp01", "flt", FakeIOKit::flt(60.0f));
        iokit.add("TB0T", "flt", FakeIOKit::flt(30.0f));
        iokit.add("PSTR", "flt", FakeIOKit::flt(12.5f));
        iokit.add("FNum", "ui8", {1});
        iokit.add("F0Ac", "flt", FakeIOKit::flt(1800.0f));
    }
    SensorStore& make() {
        store.emplace(SensorStore::Ports{controller, dispatch, clock, systemInfo, defaults});
        store->observe([this] { ++notices; });
        return *store;
    }
    void setValue(const char* key, float value) {
        iokit.find(FakeIOKit::code4(key))->bytes = FakeIOKit::flt(value);
    }
    void failTemperatures() {
        for (const char* key : {"TW0P", "Tp01", "TB0T"}) iokit.find(FakeIOKit::code4(key))->valueFails = true;
    }

    FakeIOKit iokit;
    SmcSensors controller{iokit};
    test::ManualClock clock;
    test::FakeDispatch dispatch{clock};
    FakeSystemInfo systemInfo;
    CountingDefaults defaults;
    std::optional<SensorStore> store;
    int notices = 0;
};

TEST(SensorStoreTest, CreationReadsThePlatformAndSamplesAtOnce) {
    Rig rig;
    rig.systemInfo.thermal = ThermalState::serious;
    rig.defaults.arrays["pinnedSensors"] = {"Tp01"};
    auto& store = rig.make();

    EXPECT_EQ(store.current().date, Date::distantPast());
    EXPECT_TRUE(store.sensors().empty() && store.fans().empty() && store.history().empty());
    EXPECT_EQ(store.systemPower(), std::nullopt);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_EQ(store.thermalState(), ThermalState::nominal);  // nothing is read before the first sample
    EXPECT_EQ(store.chip(), "M2 Pro");
    EXPECT_EQ(store.pinned(), Strings{"Tp01"});
    EXPECT_EQ(rig.defaults.saves, 0);  // loading does not save

    ASSERT_EQ(rig.dispatch.made.size(), 1u);
    EXPECT_EQ(rig.dispatch.made[0].first, "kestrune.smc");
    EXPECT_EQ(rig.dispatch.made[0].second, QualityOfService::utility);
    ASSERT_EQ(rig.dispatch.timers().size(), 1u);
    const auto& timer = *rig.dispatch.timers()[0];
    EXPECT_EQ(timer.firstDeadline, 0ns);
    EXPECT_EQ(timer.interval, 2s);
    EXPECT_EQ(timer.leeway, 500ms);
    EXPECT_TRUE(timer.resumed);

    // The first sample needs no time to pass.
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(rig.notices, 1);
    EXPECT_EQ(store.current().date, rig.clock.now());
    EXPECT_EQ(store.current().readings, (Readings{{"TB0T", 30.0}, {"TW0P", 40.0}, {"Tp01", 60.0}}));
    EXPECT_EQ(store.current().cpu, 60.0);
    EXPECT_EQ(store.fans(), (std::vector<Fan>{{0, 1800, 0, 0, "", false, "F0Ac"}}));
    EXPECT_EQ(store.systemPower(), 12.5);
    EXPECT_EQ(store.history().size(), 1u);
    EXPECT_EQ(store.thermalState(), ThermalState::serious);
}

TEST(SensorStoreTest, AppliesEveryTwoSecondsInOrderAndSortsSensorsByKey) {
    Rig rig;
    auto& store = rig.make();
    rig.dispatch.advance(1900ms);
    EXPECT_EQ(store.history().size(), 1u);
    rig.dispatch.advance(100ms);
    EXPECT_EQ(store.history().size(), 2u);
    rig.dispatch.advance(10s);
    EXPECT_EQ(store.history().size(), 7u);
    EXPECT_EQ(rig.notices, 7);

    // Byte order: digits before upper case before lower case.
    std::vector<std::string> keys;
    for (const auto& s : store.sensors()) keys.push_back(s.key);
    EXPECT_EQ(keys, (Strings{"TB0T", "TW0P", "Tp01"}));

    // Two samples taken before the main thread gets to them are applied in the order they were taken.
    rig.setValue("Tp01", 70.0f);
    rig.systemInfo.thermal = ThermalState::fair;
    rig.clock.advance(2s);
    rig.dispatch.runQueues();
    rig.setValue("Tp01", 80.0f);
    rig.clock.advance(2s);
    rig.dispatch.runQueues();
    EXPECT_EQ(store.history().size(), 7u);
    rig.dispatch.drainMain();
    ASSERT_EQ(store.history().size(), 9u);
    EXPECT_EQ(store.history()[7].readings.at("Tp01"), 70.0);
    EXPECT_EQ(store.history()[8].readings.at("Tp01"), 80.0);
    EXPECT_EQ(store.current().readings.at("Tp01"), 80.0);
    EXPECT_EQ(store.history()[6].readings.at("Tp01"), 60.0);
    EXPECT_EQ(store.thermalState(), ThermalState::fair);  // read again at every sample
}

// Once something says which samples it heeds, one that nobody heeds does not wake the main thread: it
// waits on the work queue and comes, in order, with the next heeded one or after the hold limit, each
// told on its own, so an observer that reads the store when told still sees every sample.
TEST(SensorStoreTest, SamplesNobodyHeedsWaitAndComeInTurnWithTheNextOne) {
    Rig rig;
    auto& store = rig.make();
    std::vector<Date> seen;
    Subscription follower(store, rig.dispatch, [&] { seen.push_back(store.current().date); });
    rig.dispatch.runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    store.heed("whole degrees", [](const SensorState& told, const SensorState& next) {
        return std::lround(*told.current.cpu) != std::lround(*next.current.cpu);
    });

    rig.dispatch.advance(6s);
    rig.setValue("Tp01", 60.2f);  // the same whole degree
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.history().size(), 1u);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(rig.dispatch.main.empty());

    rig.setValue("Tp01", 61.0f);
    rig.dispatch.advance(2s);
    ASSERT_EQ(store.history().size(), 6u);
    ASSERT_EQ(seen.size(), 6u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], store.history()[i].date);
    EXPECT_EQ(store.history()[4].readings.at("Tp01"), 60.2);
    EXPECT_EQ(store.current().readings.at("Tp01"), 61.0);
    EXPECT_EQ(store.sampledAt(), rig.clock.uptime());

    // Nothing changes: the samples come all the same once the first has waited the hold limit.
    rig.dispatch.advance(SensorStore::holdLimit);
    EXPECT_EQ(store.history().size(), 6u);
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.history().size(), 7u + SensorStore::holdLimit / 2s);

    // What something new heeds takes effect at once, with what waited.
    rig.dispatch.advance(4s);
    EXPECT_EQ(store.history().size(), 37u);
    store.heed("window", [](const SensorState&, const SensorState&) { return true; });
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(store.history().size(), 39u);
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.history().size(), 40u);

    // With nothing heeded at all, every sample comes at once again.
    store.heed("window", {});
    store.heed("whole degrees", {});
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.history().size(), 41u);
    EXPECT_EQ(seen.size(), 41u);
}

// What the user hid counts for the heed as it does on the screen.
TEST(SensorStoreTest, AHeedSeesTheSensorsTheUserHid) {
    Rig rig;
    auto& store = rig.make();
    rig.dispatch.runUntilIdle();
    store.setHidden("Tp01", true);
    std::vector<bool> hidden;
    store.heed("test", [&hidden](const SensorState&, const SensorState& next) {
        for (const Sensor& sensor : next.sensors)
            if (sensor.key == "Tp01") hidden.push_back(sensor.hidden);
        return false;
    });
    rig.dispatch.advance(2s);
    store.setHidden("Tp01", false);
    rig.dispatch.advance(2s);
    EXPECT_EQ(hidden, (std::vector<bool>{true, false}));
}

TEST(SensorStoreTest, HistoryKeepsTheLatest300SamplesWithReadings) {
    Rig rig;
    auto& store = rig.make();
    rig.dispatch.runUntilIdle();
    const Date second = Date{rig.clock.now().secondsSinceReferenceDate + 2};
    rig.dispatch.advance(600s);  // 301 samples in all
    ASSERT_EQ(store.history().size(), SensorStore::historyLimit);
    EXPECT_EQ(store.history().front().date, second);
    EXPECT_EQ(store.history().back().date, store.current().date);

    // Once every key has failed, samples have no readings and do not count.
    const Date newest = store.history().back().date;
    rig.failTemperatures();
    rig.dispatch.advance(10s);
    EXPECT_EQ(store.history().size(), SensorStore::historyLimit);
    EXPECT_EQ(store.history().back().date, newest);
}

TEST(SensorStoreTest, ASampleWithAnErrorLeavesHistoryButEmptiesTheCurrentValues) {
    Rig rig;
    rig.iokit.services.clear();
    auto& store = rig.make();
    rig.dispatch.runUntilIdle();
    EXPECT_EQ(store.errorMessage(), "Sensor access failed: AppleSMC service not found");
    EXPECT_TRUE(store.history().empty());

    rig.iokit.services = {{"AppleSMC", 0x1001}};
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_EQ(store.sensors().size(), 3u);
    ASSERT_EQ(store.history().size(), 1u);

    rig.failTemperatures();
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.errorMessage(), "Connected, but no temperature sensors were found");
    EXPECT_TRUE(store.current().readings.empty());
    EXPECT_EQ(store.current().cpu, std::nullopt);
    EXPECT_EQ(store.current().date, rig.clock.now());
    EXPECT_TRUE(store.sensors().empty());
    EXPECT_EQ(store.history().size(), 1u);
    EXPECT_EQ(store.systemPower(), 12.5);  // power and fans keep coming
    EXPECT_EQ(store.fans().size(), 1u);
}

TEST(SensorStoreTest, Pins) {
    Rig rig;
    auto& store = rig.make();
    auto expect = [&](const Strings& pinned, int notices, int saves) {
        EXPECT_EQ(store.pinned(), pinned);
        EXPECT_EQ(rig.notices, notices);
        EXPECT_EQ(rig.defaults.saves, saves);
        EXPECT_EQ(rig.defaults.stringArray("pinnedSensors").value_or(Strings{"(none)"}),
                  saves ? pinned : Strings{"(none)"});
    };
    store.setPinned("Tp01", true);
    expect({"Tp01"}, 1, 1);
    store.setPinned("Tp01", true);  // already pinned: nothing at all
    expect({"Tp01"}, 1, 1);
    store.setPinned("TB0T", false);  // not pinned: still told and saved
    expect({"Tp01"}, 2, 2);
    store.setPinned("TB0T", true);
    store.setPinned("Tp01", false);
    expect({"TB0T"}, 4, 4);

    for (int i = 0; i < 11; ++i) store.setPinned("T" + std::to_string(i), true);
    EXPECT_EQ(store.pinned().size(), SensorStore::pinLimit);
    const int notices = rig.notices, saves = rig.defaults.saves;
    store.setPinned("Tz13", true);  // the 13th
    EXPECT_EQ(store.pinned().size(), SensorStore::pinLimit);
    EXPECT_EQ(rig.notices, notices);
    EXPECT_EQ(rig.defaults.saves, saves);
}

TEST(SensorStoreTest, StoredPinsAreReadDefensively) {
    {
        Rig rig;  // more than the limit: the first twelve, and the file is not rewritten
        Strings fourteen;
        for (int i = 0; i < 14; ++i)
            fourteen.push_back("T" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "x");
        rig.defaults.arrays["pinnedSensors"] = fourteen;
        auto& store = rig.make();
        EXPECT_EQ(store.pinned(), Strings(fourteen.begin(), fourteen.begin() + 12));
        EXPECT_EQ(rig.defaults.saves, 0);
        store.setPinned("Tnew", true);
        EXPECT_EQ(store.pinned().size(), 12u);
        store.setPinned("T00x", false);
        store.setPinned("Tnew", true);
        EXPECT_EQ(store.pinned().back(), "Tnew");
    }
    {
        Rig rig;  // only printable keys no longer than an identity, each once
        rig.defaults.arrays["pinnedSensors"] = {"TB0T",
                                                "Tp01",
                                                "TB0T",
                                                "",
                                                "TC0",
                                                "TC0PX",
                                                std::string(200000, 'T'),
                                                "T\\tb",
                                                "T\tab",
                                                "T\x01xy",
                                                "T\xC2\xB0",
                                                std::string("T\0\0\0", 4),
                                                "@Variant(\\0\\0\\0\\x7f)",
                                                "T C "};
        auto& store = rig.make();
        EXPECT_EQ(store.pinned(),
                  (Strings{"TB0T", "Tp01", "TC0", "TC0PX", "T\\tb", "@Variant(\\0\\0\\0\\x7f)", "T C "}));
        EXPECT_EQ(rig.defaults.saves, 0);
    }
    {
        Rig rig;  // a value of another kind
        rig.defaults.strings["pinnedSensors"] = "TB0T";
        EXPECT_TRUE(rig.make().pinned().empty());
    }
}

TEST(SensorStoreTest, PeakOverTheHistory) {
    Rig rig;
    auto& store = rig.make();
    EXPECT_EQ(store.peak(&Snapshot::cpuHotspot), std::nullopt);  // empty history

    rig.dispatch.runUntilIdle();
    EXPECT_EQ(store.peak(&Snapshot::gpu), std::nullopt);  // absent in every snapshot
    rig.setValue("Tp01", 75.5f);
    rig.dispatch.advance(2s);
    rig.setValue("Tp01", 70.0f);
    rig.dispatch.advance(2s);
    EXPECT_EQ(store.peak(&Snapshot::cpuHotspot), 75.5);
    EXPECT_EQ(store.peak(&Snapshot::battery), 30.0);
}

TEST(SensorStoreTest, ChipFromTheBrandString) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"Apple M3 Max", "M3 Max"},
        {std::nullopt, "Apple silicon"},  // unreadable: the length stays 0
        {"", ""},                         // only the terminating zero
        {"Apple Apple M1", "M1"},
        {"Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz", "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz"},
    };
    for (const auto& [brand, chip] : cases) {
        SCOPED_TRACE(chip);
        Rig rig;
        rig.systemInfo.brand = brand;
        EXPECT_EQ(rig.make().chip(), chip);
    }
}

TEST(SensorStoreTest, AResultInFlightWhenTheStoreGoesIsDropped) {
    Rig rig;
    rig.make();
    rig.dispatch.runQueues();  // sampled; the main-thread task waits
    ASSERT_EQ(rig.dispatch.main.size(), 1u);
    rig.store.reset();
    EXPECT_TRUE(rig.dispatch.timers().empty());
    rig.dispatch.drainMain();  // must not touch the store
    EXPECT_EQ(rig.notices, 0);
}

TEST(SensorStoreTest, HiddenSensorsCountNowhereAndStayHiddenAcrossRestarts) {
    Rig rig;
    test::FakeSensorSources names;
    names.add("TW0P", SensorGroup::wireless, "temp1 · iwlwifi_1").unwiredFrom = 35.0;
    names.add("Tp01", SensorGroup::cpu, "Core 0");
    names.add("TB0T", SensorGroup::battery);
    names.values = {{"TW0P", 40.0}, {"Tp01", 60.0}, {"TB0T", 30.0}};
    auto make = [&] {
        rig.store.emplace(SensorStore::Ports{names, rig.dispatch, rig.clock, rig.systemInfo, rig.defaults});
        rig.dispatch.advance(0ms);
        return &*rig.store;
    };
    auto hidden = [](const SensorStore& store) {
        Strings out;
        for (const auto& s : store.sensors())
            if (s.hidden) out.push_back(s.key);
        return out;
    };
    SensorStore* store = make();
    // TW0P's first reading (40) is at its mark: presumed unwired, listed but out of every summary.
    EXPECT_EQ(hidden(*store), Strings{"TW0P"});
    EXPECT_FALSE(store->current().readings.contains("TW0P"));
    EXPECT_EQ(store->sensors()[2].label(), "Core 0");
    EXPECT_TRUE(store->namesFromDrivers());
    EXPECT_EQ(store->shortName("Tp01"), "Core 0");
    EXPECT_EQ(store->shortName("TB0T"), "TB0T");
    ASSERT_TRUE(store->current().cpu);

    store->setHidden("Tp01", true);   // the only CPU sensor: the CPU figure goes at once
    store->setHidden("TW0P", false);  // shown again although presumed unwired
    EXPECT_EQ(hidden(*store), Strings{"Tp01"});
    EXPECT_FALSE(store->current().cpu);
    EXPECT_FALSE(store->history().back().cpu);
    EXPECT_EQ(rig.defaults.arrays["hiddenSensors"], Strings{"Tp01"});
    EXPECT_EQ(rig.defaults.arrays["shownSensors"], Strings{"TW0P"});

    store = make();  // a restart
    EXPECT_EQ(hidden(*store), Strings{"Tp01"});
    store->setHidden("Tp01", false);
    EXPECT_EQ(hidden(*store), Strings{});
    EXPECT_EQ(store->current().cpu, 60.0);
}

TEST(SensorStoreTest, StoredHiddenKeysAreReadAsPlainBoundedStrings) {
    Rig rig;
    // Not a list at all reads as none hidden (MemoryUserDefaults answers none, as a corrupt entry does).
    rig.defaults.strings["hiddenSensors"] = "Tp01";
    EXPECT_TRUE(rig.make().sensors().empty());
    rig.dispatch.advance(0ms);
    for (const auto& s : rig.store->sensors()) EXPECT_FALSE(s.hidden) << s.key;

    Rig other;
    Strings stored(SensorStore::storedKeyLimit, "Tz99");
    stored.front() = std::string(SensorStore::keyLength + 1, 'T');  // longer than any key: ignored
    stored.push_back("Tp01");                                       // past the limit: not read
    other.defaults.arrays["hiddenSensors"] = stored;
    other.make();
    other.dispatch.advance(0ms);
    for (const auto& s : other.store->sensors()) EXPECT_FALSE(s.hidden) << s.key;
    other.store->setHidden("TB0T", true);
    EXPECT_LE(other.defaults.arrays["hiddenSensors"].size(), SensorStore::storedKeyLimit);
}

// A name of the user's own stands wherever the driver's did, from the sample that comes next as much as
// at once, and is kept across restarts; an empty one gives the driver's back.
TEST(SensorStoreTest, TheUsersNamesStandInForTheDriversAndStayAcrossRestarts) {
    Rig rig;
    test::FakeSensorSources names;
    names.add("Tp01", SensorGroup::cpu, "Core 0");
    names.add("TB0T", SensorGroup::battery, "BAT0");
    names.values = {{"Tp01", 60.0}, {"TB0T", 30.0}};
    auto make = [&] {
        rig.store.emplace(SensorStore::Ports{names, rig.dispatch, rig.clock, rig.systemInfo, rig.defaults});
        rig.dispatch.advance(0ms);
        return &*rig.store;
    };
    auto labels = [](const SensorStore& store) {
        Strings out;
        for (const auto& s : store.sensors()) out.push_back(s.label() + " (" + s.driverLabel() + ")");
        return out;
    };
    SensorStore* store = make();
    int notices = 0;
    store->observe([&] { ++notices; });
    EXPECT_TRUE(store->setName("Tp01", " Hot core "));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store->setName("gone@0000:01:00.0/temp1", "Old drive"));  // kept for when it returns
    EXPECT_EQ(labels(*store), (Strings{"BAT0 (BAT0)", "Hot core (Core 0)"}));
    EXPECT_EQ(store->shortName("Tp01"), "Hot core");
    EXPECT_EQ(store->shortName("gone@0000:01:00.0/temp1"), "Old drive");
    rig.dispatch.advance(2s);  // a new sample carries it too
    EXPECT_EQ(labels(*store), (Strings{"BAT0 (BAT0)", "Hot core (Core 0)"}));
    EXPECT_FALSE(store->setName("TB0T", "bad\nname"));
    EXPECT_EQ(store->sensors()[0].label(), "BAT0");

    store = make();  // a restart
    EXPECT_EQ(store->sensors()[1].label(), "Hot core");
    EXPECT_TRUE(store->setName("Tp01", ""));
    EXPECT_EQ(store->sensors()[1].label(), "Core 0");
    rig.dispatch.advance(2s);
    EXPECT_EQ(store->sensors()[1].label(), "Core 0");
    EXPECT_EQ(store->names(), (SensorNames{{"gone@0000:01:00.0/temp1", "Old drive"}}));
}

}  // namespace
}  // namespace kestrune
