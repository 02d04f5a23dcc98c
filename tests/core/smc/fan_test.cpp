// A fan's speed as a share of its maximum: the one percentage every surface shows.
#include "core/smc/fan.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace kestrune {
namespace {

TEST(FanPercentTest, WholePercentOfTheMaximumFractionDropped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        double rpm, max;
        std::optional<int> percent;
    };
    const Row rows[] = {
        // Exact ratios whose quotient lands just under the whole number: once shown as 28 on the panel.
        {1450, 5000, 29},         {1740, 6000, 29},          {2030, 7000, 29},
        {1160, 4000, 29},         {240.9, 600, 40},                              // the fraction is dropped
        {4999, 5000, 99},         {5000, 5000, 100},         {6100, 5000, 100},  // never more than 100
        {inf, 600, 100},          {1200, 1e-300, 100},       {-5, 600, 0},       // a negative speed is 0
        {nan, 600, std::nullopt},  // a speed that is not a number has no percentage
        {1200, 0, std::nullopt},   // nor has a fan without a maximum
        {1200, -1, std::nullopt}, {1200, nan, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.rpm) + " of " + std::to_string(row.max));
        EXPECT_EQ(fanPercent(Fan{0, row.rpm, 0, row.max}), row.percent);
    }
}

}  // namespace
}  // namespace kestrune
