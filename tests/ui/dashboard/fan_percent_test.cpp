// The drop-down panel and the dashboard's fan ring show one percentage for one fan.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/smc/fan.h"
#include "ui/dashboard/fan_ring.h"
#include "ui/menubar/menu_panel_model.h"

namespace kestrune {
namespace {

TEST(FanPercentTest, PanelAndRingShowTheSamePercentage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double rpm, max;
        const char* percent;  // as both surfaces write it; nullptr: no percentage is shown at all
    };
    const Row rows[] = {
        // Exact ratios whose quotient lands just under the whole number: once shown as 28 on the panel.
        {1450, 5000, "29"},
        {1740, 6000, "29"},
        {2030, 7000, "29"},
        {1160, 4000, "29"},
        {240.9, 600, "40"},  // the fraction is dropped
        {4999, 5000, "99"},
        {5000, 5000, "100"},
        {6100, 5000, "100"},  // above the maximum: never more than
                              // 100
        {inf, 600, "100"},
        {1200, 1e-300, "100"},
        {-5, 600, "0"},    // a negative speed is 0
        {nan, 600, "--"},  // a speed that is not a number has no percentage
        {1200, 0, nullptr},
        {1200, -1, nullptr},
        {1200, nan, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.rpm) + " of " + std::to_string(row.max));
        const Fan fan{0, row.rpm, 0, row.max};
        const std::string panel = MenuPanelModel::fan(fan).value;
        const std::string ring = FanRing::make({fan}, 0).caption;
        if (!row.percent) {
            EXPECT_EQ(fanPercent(fan), std::nullopt);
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
