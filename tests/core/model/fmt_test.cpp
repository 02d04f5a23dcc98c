/*
 * Checks how numbers become text. fmt prints an optional double with a chosen number of decimals,
 * while roundedWhole or truncatedWhole first makes a whole number that wholeText then prints. Both
 * paths answer "--" when there is nothing to print: fmt for a missing value, the whole-number path
 * for a double it cannot hold.
 */
#include "core/model/fmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

TEST(FmtTest, FixedDecimalsOrPlaceholder) {
    struct Case {
        std::optional<double> value;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        {{}, 1, "--"},   {{}, 0, "--"},      {45.0, 1, "45.0"},    {61.66, 1, "61.7"},
        {45.0, 0, "45"}, {-0.04, 1, "-0.0"}, {105.96, 1, "106.0"}, {1e300, 1, nullptr},
    };
    for (const auto& c : cases) {
        auto text = fmt(c.value, c.digits);
        if (c.expected)
            EXPECT_EQ(text, c.expected);
        else
            EXPECT_EQ(text.size(), 303u) << "a huge value is printed whole, not cut";
    }
    // Past thirty decimals the text is still printf's own, not cut to thirty.
    for (int digits : {31, 60, 400}) {
        // The longest case, 400 decimals of 0.1, needs 402 characters, so this buffer never cuts
        // the expected text.
        std::vector<char> expected(1000);
        std::snprintf(expected.data(), expected.size(), "%.*f", digits, 0.1);
        EXPECT_EQ(fmt(0.1, digits), expected.data()) << digits;
    }
    EXPECT_EQ(fmt(1e300, 40).size(), 301u + 1 + 40);
}

TEST(FmtTest, WholeNumbersNeverConvertWhatDoesNotFit) {
    EXPECT_EQ(wholeText(roundedWhole(49.5)), "50");
    EXPECT_EQ(wholeText(roundedWhole(49.49)), "49");
    // Halves go away from zero; rounding half to even would give -2.
    EXPECT_EQ(wholeText(roundedWhole(-2.5)), "-3");
    EXPECT_EQ(wholeText(truncatedWhole(240.9)), "240");
    EXPECT_EQ(wholeText(truncatedWhole(-0.5)), "0");
    // The last value is 2^63, one past the largest signed 64-bit integer.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e19, -1e19, 9223372036854775808.0}) {
        EXPECT_EQ(wholeText(roundedWhole(bad)), "--") << bad;
        EXPECT_EQ(wholeText(truncatedWhole(bad)), "--") << bad;
    }
}

}  // namespace
}  // namespace kestrune
