/*
 * Checks the thermal status dot and the stored names of the menu bar's modes. StatusDot turns a
 * state into a colour and a phrase, and StatusDotWidget shows both, growing with the phrase but
 * not with the dot. The mode names are read strictly by fromRaw, while fromStored falls back to a
 * default.
 */
#include "ui/menubar/status_dot.h"

#include <gtest/gtest.h>

#include "support/gui_test_app.h"
#include "ui/menubar/menu_bar_mode.h"
#include "ui/menubar/status_dot_widget.h"

namespace kestrune {
namespace {

TEST(StatusDot, ColourAndPhraseForEveryStateIncludingUnknownOnes) {
    struct Row {
        int state;
        Color color;
        const char* phrase;
    };
    const Row rows[] = {
        {0, Palette::mild, "Normal"},
        {1, Palette::warm, "Warm, no throttling"},
        {2, Palette::hot, "Hot, performance reduced"},
        {3, Palette::hot, "Critical, heavy throttling"},
        {4, Palette::idle, "Unknown"},
        {-1, Palette::idle, "Unknown"},
    };
    for (const auto& row : rows) {
        // The cast lets numbers outside the named states through, here 4 and -1, which must land
        // on the idle colour and "Unknown".
        StatusDot dot{static_cast<ThermalState>(row.state)};
        EXPECT_EQ(dot.color(), row.color) << row.state;
        EXPECT_EQ(dot.phrase(), row.phrase) << row.state;
    }
}

TEST(StatusDot, WidgetKeepsItsNinePixelDotWhateverThePhrase) {
    test::guiApp();
    StatusDotWidget widget(ThermalState::nominal);
    widget.adjustSize();
    const int shortWidth = widget.sizeHint().width();
    widget.setState(ThermalState::critical);
    EXPECT_EQ(widget.phrase(), "Critical, heavy throttling");
    EXPECT_GT(widget.sizeHint().width(), shortWidth);
    for (auto* child : widget.findChildren<QWidget*>()) {
        // Labels may grow with their text. Any other child must be fixed at 9 by 9, with equal
        // minimum and maximum, so that a layout cannot stretch it.
        if (child->inherits("QLabel")) continue;
        EXPECT_EQ(child->size(), QSize(9, 9));
        EXPECT_EQ(child->minimumSize(), child->maximumSize());
    }
}

TEST(MenuBarMode, RawValuesAreExactAndAnythingElseReadsAsBoth) {
    using namespace MenuBarModes;
    EXPECT_EQ(fromRaw("both"), MenuBarMode::both);
    EXPECT_EQ(fromRaw("temperature"), MenuBarMode::temperature);
    EXPECT_EQ(fromRaw("icon"), MenuBarMode::icon);
    EXPECT_EQ(fromRaw("Icon"), std::nullopt);
    EXPECT_EQ(fromRaw(""), std::nullopt);
    // Missing and unknown values both end as `both`; the match is case-sensitive, so "ICON" counts
    // as unknown.
    EXPECT_EQ(fromStored(std::nullopt), MenuBarMode::both);
    EXPECT_EQ(fromStored("ICON"), MenuBarMode::both);
    EXPECT_EQ(fromStored("temperature"), MenuBarMode::temperature);
    for (MenuBarMode mode : allCases) EXPECT_EQ(fromRaw(rawValue(mode)), mode);
}

}  // namespace
}  // namespace kestrune
