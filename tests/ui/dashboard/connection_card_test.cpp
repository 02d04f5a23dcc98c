/*
 * Checks how ConnectionCard::make turns a link name, probe statistics and a date into a symbol, a
 * colour and texts. Raw times pass through ProbeStats::from first, where an empty optional stands
 * for a probe that got no answer.
 */
#include "ui/dashboard/connection_card.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ConnectionCardTest, SymbolAndColourByLinkAndQuality) {
    const std::vector<std::optional<double>> good = {10, 20}, slow = {400, 410, 395, 405, 420},
                                             failed = {std::nullopt, std::nullopt};
    struct Case {
        const char* link;
        std::vector<std::optional<double>> times;
        const char* symbol;
        Color color;
    };
    // The link and the times decide together: with failed probes Wired keeps its cable symbol
    // while Wi-Fi changes to wifi.slash, and a link of Offline gives the hot slash even with good
    // times.
    const Case cases[] = {
        {"Wired", failed, "cable.connector", Palette::hot},
        {"Wired", good, "cable.connector", Palette::mild},
        {"Wi-Fi", slow, "wifi", Palette::warm},
        {"Other", good, "wifi", Palette::mild},
        {"Wi-Fi", failed, "wifi.slash", Palette::hot},
        {"Offline", good, "wifi.slash", Palette::hot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        auto card = ConnectionCard::make({c.link, ProbeStats::from(c.times), Date{700000000}});
        EXPECT_EQ(card.symbol, c.symbol);
        EXPECT_EQ(card.color, c.color);
    }
}

TEST(ConnectionCardTest, TextsComeFromTheReading) {
    auto card = ConnectionCard::make({"Wi-Fi", ProbeStats::from({200, 180, 190, 185, 195}), Date{700000000}});
    // 190 is both the mean and the median of the five times, so this case does not tell the two
    // apart.
    EXPECT_EQ(card, (ConnectionCard{"wifi", Palette::mild, "Wi-Fi, Good 82", "190 ms, jitter 8 ms, loss 0%",
                                    Date{700000000}}));
    // The user's slow-connection limit stands beside the verdict it is an alert on; offline too.
    EXPECT_EQ(
        ConnectionCard::make({"Wi-Fi", ProbeStats::from({200, 180, 190, 185, 195}), Date{700000000}}, 150)
            .summary,
        "Wi-Fi, Good 82 \u00B7 alert above 150 ms");
    // With no times and 100% loss the verdict is Offline without a score, whatever the link's
    // name.
    EXPECT_EQ(
        ConnectionCard::make({"Ethernet", ProbeStats{std::nullopt, std::nullopt, 100}, Date{0}}, 90).summary,
        "Ethernet, Offline \u00B7 alert above 90 ms");
}

}  // namespace
}  // namespace kestrune
