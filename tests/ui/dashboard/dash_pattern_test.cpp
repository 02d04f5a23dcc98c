#include "ui/dashboard/dash_pattern.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(DashPatternTest, StartsWithADashAndRunsOnAcrossVertices) {
    DashPattern pattern{5, 4};
    // 12 along x, then 10 down: dashes 0-5, 9-12 continuing 0-2 down the second edge, then 6-10 down.
    auto dashes = pattern.dashes({{0, 0}, {12, 0}, {12, 10}});
    std::vector<DashSegment> expected = {
        {{0, 0}, {5, 0}}, {{9, 0}, {12, 0}}, {{12, 0}, {12, 2}}, {{12, 6}, {12, 10}}};
    EXPECT_EQ(dashes, expected);
}

TEST(DashPatternTest, DegenerateInputDrawsNothingOrEverything) {
    EXPECT_TRUE((DashPattern{5, 4}.dashes({})).empty());
    EXPECT_TRUE((DashPattern{5, 4}.dashes({{3, 3}})).empty());
    EXPECT_TRUE((DashPattern{5, 4}.dashes({{3, 3}, {3, 3}})).empty());
    EXPECT_TRUE((DashPattern{0, 4}.dashes({{0, 0}, {10, 0}})).empty());
    // No gap: the whole line, cut into dash lengths.
    auto solid = DashPattern{5, 0}.dashes({{0, 0}, {10, 0}});
    ASSERT_EQ(solid.size(), 2u);
    EXPECT_EQ(solid[1].to, (PlotPoint{10, 0}));
}

}  // namespace
}  // namespace kestrune
