// The dashboard's fan ring and the drop-down panel write one fan's percentage the same way: the
// rule's own cases are with the fan (tests/core/smc).
#include "ui/dashboard/fan_ring.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/smc/fan.h"
#include "ui/menubar/menu_panel_model.h"

namespace kestrune {
namespace {

TEST(FanRingTest, RingAndPanelShowTheSamePercentage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double rpm, max;
        const char* percent;  // as both surfaces write it; nullptr: no percentage is shown at all
    };
    const Row rows[] = {
        {1450, 5000, "29"},
        {6100, 5000, "100"},
        {nan, 600, "--"},  // a maximum but no speed to measure against it
        {1200, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.rpm) + " of " + std::to_string(row.max));
        const Fan fan{0, row.rpm, 0, row.max};
        const std::string panel = MenuPanelModel::fan(fan).value;
        const std::string ring = FanRing::make({fan}, 0).caption;
        if (!row.percent) {
            EXPECT_EQ(panel.find('%'), std::string::npos) << panel;
            EXPECT_EQ(ring, "rpm");
            continue;
        }
        EXPECT_EQ(panel.substr(panel.find(", ") + 2), std::string(row.percent) + "%");
        EXPECT_EQ(ring, "rpm, " + std::string(row.percent) + "% of max");
    }
}

// A fan at 0 rpm whose minimum says it should turn (the simulated laptop's failed fan) was grey on
// the ring and plain in the panel, as if resting. Red on both; a fan that may rest (no minimum), or a
// slow one still turning, keeps its usual colours.
TEST(FanRingTest, AStoppedFanIsRedOnTheRingAndInThePanel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        Fan fan;
        bool stopped;
    };
    const Row rows[] = {
        {{1, 0, 1200, 6150}, true},
        {{1, nan, 1200, 6150}, true},
        {{1, 0, 0, 2000}, false},
        {{1, 300, 1200, 6150}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fan.rpm) + " min " + std::to_string(row.fan.minRPM));
        const FanRing ring = FanRing::make({row.fan}, 0);
        const PanelRow panel = MenuPanelModel::fan(row.fan);
        EXPECT_EQ(ring.stopped, row.stopped);
        EXPECT_EQ(ring.color == Palette::hot, row.stopped);
        EXPECT_EQ(panel.color == std::optional(Palette::hot), row.stopped);
        EXPECT_EQ(panel.value.find("stopped") != std::string::npos, row.stopped) << panel.value;
    }
}

}  // namespace
}  // namespace kestrune
