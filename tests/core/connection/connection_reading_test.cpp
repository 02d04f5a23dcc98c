/*
 * Checks how the times of a probe become statistics, and how those become a quality, a score and
 * the texts shown. ProbeStats::from reduces the times, with a missing one for a failed request, to
 * median, jitter and loss; ConnectionReading adds the link name and derives the rest from both.
 * The tables hold hand-worked values, many placed right at a threshold or a rounding edge.
 */
#include "core/connection/connection_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrune {
namespace {

using Times = std::vector<std::optional<double>>;
constexpr std::nullopt_t failure = std::nullopt;

// The link is up and the date fixed, so quality and score depend on the statistics alone.
ConnectionReading wifi(ProbeStats stats) {
    return {"Wi-Fi", stats, Date{0}};
}

TEST(ProbeStatsTest, WorkedExamples) {
    struct Case {
        Times times;
        std::optional<double> median, jitter;
        double loss;
        ConnectionQuality quality;
        int score;
    };
    // For 30, 10, 12, 11, 13 the sorted middle is 12, and without the first time the steps are 2,
    // 1 and 2, so the jitter is 5 / 3. An even count takes the upper middle. Failures are skipped
    // before neighbours are compared: 20, 22, 25 leaves the single step from 22 to 25.
    const Case cases[] = {
        {{}, {}, {}, 0, ConnectionQuality::offline, 0},
        {{failure, failure, failure, failure, failure}, {}, {}, 100, ConnectionQuality::offline, 0},
        {{10, 20}, 20, {}, 0, ConnectionQuality::good, 100},
        {{30, 10, 12, 11, 13}, 12, 5.0 / 3, 0, ConnectionQuality::good, 100},
        {{200, 180, 190, 185, 195}, 190, 25.0 / 3, 0, ConnectionQuality::good, 82},
        {{failure, 20, failure, 22, 25}, 22, 3, 40, ConnectionQuality::slow, 49},
        {{400, 410, 395, 405, 420}, 405, 40.0 / 3, 0, ConnectionQuality::slow, 49},
        // three successes: the jitter is the one difference after the first
        {{50, 10, 17}, 17, 7, 0, ConnectionQuality::good, 100},
        // neighbours in request order, not sorted order
        {{5, 10, 30, 20}, 20, 15, 0, ConnectionQuality::good, 98},
        {{7}, 7, {}, 0, ConnectionQuality::good, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const auto stats = ProbeStats::from(c.times);
        EXPECT_EQ(stats.medianMs, c.median);
        // Asserted, not just expected, because the value is dereferenced below.
        ASSERT_EQ(stats.jitterMs.has_value(), c.jitter.has_value());
        if (c.jitter) {
            EXPECT_NEAR(*stats.jitterMs, *c.jitter, 1e-9);
        }
        EXPECT_DOUBLE_EQ(stats.lossPercent, c.loss);
        EXPECT_EQ(wifi(stats).quality(), c.quality);
        EXPECT_EQ(wifi(stats).score(), c.score);
    }
}

TEST(ConnectionReadingTest, ThresholdsAndClampsAtTheirBoundaries) {
    struct Case {
        ProbeStats stats;
        ConnectionQuality quality;
        int score;
    };
    // Good scores stay within 50 to 100 and slow ones within 1 to 49, so a score never contradicts
    // its label; 0 is left for offline. A missing jitter is left out of the mean rather than
    // counted as perfect: in the last two rows, adding a jitter of 34 raises the score from 57.5
    // to 62.5. The 62.5 row also tells the rounding apart, as rounding to even would give 62.
    const Case cases[] = {
        {{300, {}, 0}, ConnectionQuality::good, 63},      // 300 ms is still good
        {{300.001, {}, 0}, ConnectionQuality::slow, 49},  // just over
        {{20, {}, 40}, ConnectionQuality::slow, 49},      // 40 % loss is slow
        {{20, {}, 39.9}, ConnectionQuality::good, 64},
        {{20, 150, 0}, ConnectionQuality::slow, 49},  // jitter 150 is slow
        {{20, 149.9, 0}, ConnectionQuality::good, 78},
        {{290, 149, 39}, ConnectionQuality::good, 50},   // weighted mean about 23, raised to 50
        {{400, {}, 0}, ConnectionQuality::slow, 49},     // weighted mean about 49.4
        {{301, {}, 0}, ConnectionQuality::slow, 49},     // higher mean, still capped
        {{2000, 500, 100}, ConnectionQuality::slow, 1},  // every component scores 0, raised to 1
        {{30, 5, 0}, ConnectionQuality::good, 100},
        {{100, 20, 10}, ConnectionQuality::good, 83},
        // exact halves round away from zero, whatever the order of the arithmetic
        {{229.75, {}, 17}, ConnectionQuality::good, 58},  // 57.5
        {{229.75, 34, 17}, ConnectionQuality::good, 63},  // 62.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(wifi(c.stats).quality(), c.quality);
        EXPECT_EQ(wifi(c.stats).score(), c.score);
    }
}

TEST(ConnectionReadingTest, OfflineLinkOutranksGoodNumbers) {
    const ConnectionReading offline{"Offline", ProbeStats::from({10, 11, 12}), Date{0}};
    EXPECT_EQ(offline.quality(), ConnectionQuality::offline);
    EXPECT_EQ(offline.score(), 0);
    // The first word is the link and the second the quality; an offline summary carries no score.
    EXPECT_EQ(offline.summary(), "Offline, Offline");
    // The detail follows the statistics and not the link, so the numbers still show.
    EXPECT_EQ(offline.detail(), "11 ms, jitter 1 ms, loss 0%");
}

TEST(ConnectionReadingTest, SummaryAndDetailTexts) {
    struct Case {
        std::string link;
        Times times;
        const char* summary;
        const char* detail;
    };
    // The jitter part is dropped when there is none, and without any reply a sentence replaces the
    // numbers. 12.5 and 99.5 are exact in binary, so rounding to even gives 12 and 100. Two
    // failures in three are 66.7 %, shown as 67.
    const Case cases[] = {
        {"Wi-Fi", {200, 180, 190, 185, 195}, "Wi-Fi, Good 82", "190 ms, jitter 8 ms, loss 0%"},
        {"Wi-Fi", {10, 20}, "Wi-Fi, Good 100", "20 ms, loss 0%"},
        {"Wi-Fi", {failure, 20, failure, 22, 25}, "Wi-Fi, Slow 49", "22 ms, jitter 3 ms, loss 40%"},
        {"Wi-Fi",
         {failure, failure, failure, failure, failure},
         "Wi-Fi, Offline",
         "No reply from the test server"},
        {"Wired", {}, "Wired, Offline", "No reply from the test server"},
        {"Other", {failure, 12.5}, "Other, Slow 49", "12 ms, loss 50%"},  // printf rounds 12.5 to even
        {"Wired", {failure, failure, 99.5}, "Wired, Slow 49", "100 ms, loss 67%"},
    };
    for (const auto& c : cases) {
        const ConnectionReading r{c.link, ProbeStats::from(c.times), Date{0}};
        EXPECT_EQ(r.summary(), c.summary);
        EXPECT_EQ(r.detail(), c.detail);
    }
}

TEST(ConnectionQualityTest, Labels) {
    // The constant is made into a ConnectionQuality first, since label() is called on that type.
    EXPECT_EQ(ConnectionQuality(ConnectionQuality::good).label(), "Good");
    EXPECT_EQ(ConnectionQuality(ConnectionQuality::slow).label(), "Slow");
    EXPECT_EQ(ConnectionQuality(ConnectionQuality::offline).label(), "Offline");
}

}  // namespace
}  // namespace kestrune
