/*
 * Checks the summaries a Snapshot derives from its readings when it is constructed. CPU, GPU and
 * battery are means, SSD is the hottest storage reading, and the hotspot prefers its own key over
 * the hottest CPU reading. A summary with no readings to draw on stays empty.
 */
#include "core/model/snapshot.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Opt = std::optional<double>;

struct SummaryCase {
    const char* name;
    Readings readings;
    Opt cpu, hotspot, gpu, ssd, battery;
};

TEST(SnapshotTest, SummaryValues) {
    // In the first case the mean is (60 + 62) / 2 = 61; counting TCMz would give 67.3. With TCMz
    // alone the CPU mean is empty, not 80.
    const SummaryCase cases[] = {
        {"hotspot key stays out of the average",
         {{"TCMz", 80.0}, {"Tp01", 60.0}, {"Tp05", 62.0}},
         61.0,
         80.0,
         {},
         {},
         {}},
        {"hotspot falls back to the hottest CPU reading",
         {{"Tp01", 60.0}, {"Te05", 70.0}},
         65.0,
         70.0,
         {},
         {},
         {}},
        {"only the hotspot", {{"TCMz", 80.0}}, {}, 80.0, {}, {}, {}},
        {"ssd is the hottest storage reading", {{"TH0a", 41.2}, {"TH0b", 44.0}}, {}, {}, {}, 44.0, {}},
        {"battery is the mean", {{"TB0T", 30.0}, {"TB1T", 31.0}}, {}, {}, {}, {}, 30.5},
        {"gpu average", {{"Tg05", 50.0}, {"Tg0D", 53.0}, {"TaLP", 30.0}}, {}, {}, 51.5, {}, {}},
        {"nothing to derive", {}, {}, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot s(Date{1000}, c.readings);
        EXPECT_EQ(s.date, Date{1000});
        EXPECT_EQ(s.readings, c.readings);
        EXPECT_EQ(s.cpu, c.cpu);
        EXPECT_EQ(s.cpuHotspot, c.hotspot);
        EXPECT_EQ(s.gpu, c.gpu);
        EXPECT_EQ(s.ssd, c.ssd);
        EXPECT_EQ(s.battery, c.battery);
    }
}

TEST(SnapshotTest, EmptyStandsInThePast) {
    const Snapshot& e = Snapshot::empty();
    EXPECT_LT(e.date, Date::fromUnixSeconds(0));
    EXPECT_TRUE(e.readings.empty());
    // These test presence, not value: a summary of 0.0 would also fail here.
    EXPECT_FALSE(e.cpu || e.cpuHotspot || e.gpu || e.ssd || e.battery);
}

}  // namespace
}  // namespace kestrune
