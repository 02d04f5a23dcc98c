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

}  // namespace
}  // namespace kestrune
