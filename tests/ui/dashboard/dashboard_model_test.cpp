/*
 * Checks the dashboard's texts through static functions of DashboardModel, and that make passes an
 * optional error and power reading on to optional fields, so no store or window is needed.
 */
#include "ui/dashboard/dashboard_model.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(DashboardModelTest, TitleJoinsMachineChipAndThermals) {
    EXPECT_EQ(DashboardModel::titleFor("MacBook Pro", "M2 Pro"), "MacBook Pro M2 Pro thermals");
    // An empty chip name still keeps the separators on both sides, hence the two spaces.
    EXPECT_EQ(DashboardModel::titleFor("MacBook Pro", ""), "MacBook Pro  thermals");
    EXPECT_EQ(DashboardModel::titleFor("ThinkPad X1 Carbon Gen 9", "Intel Core i7"),
              "ThinkPad X1 Carbon Gen 9 Intel Core i7 thermals");
}

TEST(DashboardModelTest, WindowTitleNamesTheMacOnlyOnAMac) {
    EXPECT_EQ(DashboardModel::windowTitle("MacBook Pro"), "Kestrune for Mac");
    EXPECT_EQ(DashboardModel::windowTitle("HP EliteBook 845 14 inch G10 Notebook PC"), "Kestrune");
    EXPECT_EQ(DashboardModel::windowTitle("Computer"), "Kestrune");
}

TEST(DashboardModelTest, PowerHasOneDecimalAndOptionalRowsFollowTheStore) {
    EXPECT_EQ(DashboardModel::powerText(12.34), "12.3 W");
    EXPECT_EQ(DashboardModel::powerText(0), "0.0 W");
    // Rounding carries into the whole part: 105.96 becomes 106.0, while 12.34 above drops to 12.3.
    EXPECT_EQ(DashboardModel::powerText(105.96), "106.0 W");

    // An absent error or power value must leave its field empty; a zero reading is different, as
    // it still has the text "0.0 W".
    auto bare = DashboardModel::make("MacBook Pro", "M1", std::nullopt, std::nullopt);
    EXPECT_FALSE(bare.errorBanner);
    EXPECT_FALSE(bare.power);
    auto full =
        DashboardModel::make("MacBook Pro", "M1", "Sensor access failed: AppleSMC service not found", 7.0);
    EXPECT_EQ(full.errorBanner, "Sensor access failed: AppleSMC service not found");
    EXPECT_EQ(full.power, "7.0 W");
}

}  // namespace
}  // namespace kestrune
