/*
 * Runs the SMC client against a scripted FakeIOKit and checks both the values it returns and the
 * exchanges it spends on them. A test fills the fake's key table, opens a client directly or
 * through openOrFail, then reads keys, temperature keys or fans. Opening already costs an
 * exchange, so tests that count them take a baseline from the fake's counter first. The fake must
 * outlive the client, because the client closes its connection through it when destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/smc/smc.h"
#include "fakes/fake_iokit.h"

namespace kestrune {
namespace {

using test::FakeIOKit;
using Bytes = std::vector<std::uint8_t>;
constexpr auto flt = FakeIOKit::flt;

// Turns an open error into a recorded test failure with its description and returns null, so that
// the caller's ASSERT_TRUE can stop the test.
std::unique_ptr<SMC> openOrFail(IOKit& iokit) {
    auto opened = SMC::open(iokit);
    if (auto* error = std::get_if<SMCError>(&opened)) {
        ADD_FAILURE() << error->description();
        return nullptr;
    }
    return std::move(std::get<std::unique_ptr<SMC>>(opened));
}

// Only the second class name exists here, so the lookup of the first yields 0 and the client has
// to go on to the next. The inner block destroys the client before the last check, since closing
// happens at destruction.
TEST(SMCOpen, UsesTheFallbackClassAndReleasesTheServiceAndClosesAtTeardown) {
    FakeIOKit iokit;
    iokit.services = {{"AppleSMCKeysEndpoint", 0x1005}};
    {
        auto smc = openOrFail(iokit);
        ASSERT_TRUE(smc);
        EXPECT_EQ(smc->connection(), iokit.connectionHandle);
        EXPECT_EQ(iokit.matched, (std::vector<std::string>{"AppleSMC", "AppleSMCKeysEndpoint"}));
        EXPECT_EQ(iokit.released, std::vector<io_object_t>{0x1005});
        EXPECT_TRUE(iokit.closed.empty());
    }
    EXPECT_EQ(iokit.closed, std::vector<io_connect_t>{iokit.connectionHandle});
}

TEST(SMCOpen, FailuresAreErrorValuesWithTheirDescriptions) {
    FakeIOKit missing;
    missing.services.clear();
    auto notFound = SMC::open(missing);
    ASSERT_TRUE(std::holds_alternative<SMCError>(notFound));
    EXPECT_EQ(std::get<SMCError>(notFound).description(), "AppleSMC service not found");

    FakeIOKit refusing;
    refusing.openResult = static_cast<kern_return_t>(0xe00002c7);  // negative as a signed 32-bit code
    auto failed = SMC::open(refusing);
    ASSERT_TRUE(std::holds_alternative<SMCError>(failed));
    EXPECT_EQ(std::get<SMCError>(failed).description(), "Could not open AppleSMC (error 0xe00002c7)");
    // The service handle is released even when opening fails, but there is no connection to close.
    EXPECT_EQ(refusing.released, std::vector<io_object_t>{0x1001});
    EXPECT_TRUE(refusing.closed.empty());

    EXPECT_EQ(SMCError::openFailed(5).description(), "Could not open AppleSMC (error 0x00000005)");
}

// Opening makes one exchange to compare the size of the answer with the record. Only a successful
// exchange of the wrong size is a layout error; a failed one still lets the client open.
TEST(SMCOpen, AServiceAnsweringWithRecordsOfAnotherSizeIsALayoutError) {
    struct Case {
        const char* what;
        std::size_t reportedSize;
        kern_return_t result;
        bool opens;
    };
    const Case cases[] = {
        {"the expected 80 bytes", sizeof(SMCKeyData), kIOReturnSuccess, true},
        {"a record cut short", 76, kIOReturnSuccess, false},
        {"nothing at all", 0, kIOReturnSuccess, false},
        {"a failed exchange, which tells nothing of the layout", 0, static_cast<kern_return_t>(0xe00002c2),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIOKit iokit;
        iokit.add("#KEY", "ui32", Bytes{0, 0, 0, 1});
        // Set before opening, so that the opening check itself receives the altered result and
        // size.
        iokit.tamper = [&](SMCKeyData&, kern_return_t& result, std::size_t& size) {
            result = c.result;
            size = c.reportedSize;
        };
        auto opened = SMC::open(iokit);
        EXPECT_EQ(std::holds_alternative<std::unique_ptr<SMC>>(opened), c.opens);
        if (c.opens) continue;
        EXPECT_EQ(std::get<SMCError>(opened), SMCError::layout());
        EXPECT_EQ(std::get<SMCError>(opened).description(), "Unexpected SMC data layout");
        EXPECT_EQ(iokit.closed, std::vector<io_connect_t>{iokit.connectionHandle});  // nothing stays open
    }

    // The check's answer is the key count's info, which discovery would have asked for: no exchange more.
    FakeIOKit iokit;
    iokit.add("#KEY", "ui32", Bytes{0, 0, 0, 1});
    auto smc = openOrFail(iokit);
    EXPECT_EQ(smc->read("#KEY"), 1.0);
    // One exchange for the info at opening and one for the value; a second info request would make
    // it 3.
    EXPECT_EQ(iokit.exchanges, 2);
}

TEST(SMCRead, KeyInfoIsCachedOnlyAfterItSucceeds) {
    FakeIOKit iokit;
    iokit.add("TC0P", "sp78", Bytes{0x2D, 0x80});
    // The opening check asks about another key, so this single failure is still there for the
    // first read of Tg0P.
    iokit.add("Tg0P", "flt", flt(50.0f)).infoFailures = 1;
    auto smc = openOrFail(iokit);
    const int opening = iokit.exchanges;  // the record's size checked

    // sp78 is a signed big-endian number with 8 fraction bits: 0x2D is 45 and 0x80 / 256 is 0.5.
    EXPECT_EQ(smc->read("TC0P"), 45.5);
    EXPECT_EQ(iokit.exchanges - opening, 2);  // info, then value
    EXPECT_EQ(smc->read("TC0P"), 45.5);
    EXPECT_EQ(iokit.exchanges - opening, 3);  // value only

    EXPECT_FALSE(smc->read("Tg0P"));
    EXPECT_EQ(iokit.exchanges - opening, 4);  // failed info, no value asked
    EXPECT_EQ(smc->read("Tg0P"), 50.0);
    EXPECT_EQ(iokit.exchanges - opening, 6);  // info asked again
}

TEST(SMCRead, SizesFromTheKeyInfoBoundTheBytesDecoded) {
    FakeIOKit iokit;
    std::vector<std::uint8_t> long_(40, 0);
    // Big-endian 0x0000012C is 300; the zeros after the fourth byte must not change the result.
    long_[0] = 0x00, long_[1] = 0x00, long_[2] = 0x01, long_[3] = 0x2C;
    iokit.add("BIGK", "ui32", long_);          // reports size 40: 32 bytes reach decoding
    // The fake still copies all four bytes into the record, so only the reported size of 2 can
    // make this read fail.
    iokit.add("SHRT", "flt", flt(45.0f), 2u);  // flt needs 4
    iokit.add("ZERO", "flt", flt(45.0f), 0u);
    auto smc = openOrFail(iokit);

    EXPECT_EQ(smc->read("BIGK"), 300.0);
    EXPECT_FALSE(smc->read("SHRT"));
    int before = iokit.exchanges;
    EXPECT_FALSE(smc->read("ZERO"));
    EXPECT_EQ(iokit.exchanges, before + 1);  // size 0: no value exchange
}

// Whatever the service answers, a failure is a missing value.
TEST(SMCRead, HostileAnswersGiveNoValue) {
    struct Case {
        const char* what;
        std::function<void(SMCKeyData&, kern_return_t&, std::size_t&)> tamper;
    };
    const Case cases[] = {
        {"result byte", [](SMCKeyData& d, kern_return_t&, std::size_t&) { d.result = 1; }},
        {"platform error",
         [](SMCKeyData&, kern_return_t& r, std::size_t&) { r = static_cast<kern_return_t>(0xe00002bc); }},
        {"short record", [](SMCKeyData&, kern_return_t&, std::size_t& size) { size = 44; }},
        {"size above 32 with garbage type",
         [](SMCKeyData& d, kern_return_t&, std::size_t&) {
             d.dataSize = 0xFFFFFFFF;
             d.dataType = 0xFFFEFDFC;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeIOKit iokit;
        iokit.add("TC0P", "flt", flt(45.0f));
        auto smc = openOrFail(iokit);
        // Set after opening, because the short record would otherwise fail the opening check as a
        // layout error. From here it alters each exchange, beginning with the key info.
        iokit.tamper = c.tamper;
        EXPECT_FALSE(smc->read("TC0P"));
    }
    // Here each exchange succeeds and the type is known; the value is refused because the decoded
    // float is not finite.
    for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        FakeIOKit iokit;
        iokit.add("TC0P", "flt", flt(f));
        EXPECT_FALSE(openOrFail(iokit)->read("TC0P")) << f;
    }
}

TEST(SMCTemperatureKeys, OnlyUpperCaseTKeysOfTemperatureTypesInIndexOrder) {
    FakeIOKit iokit;
    // The count includes #KEY itself: with the seven keys below, indexes 0 to 7 are asked.
    iokit.add("#KEY", "ui32", Bytes{0, 0, 0, 8});
    iokit.add("TC0P", "sp78 ", Bytes{0x28, 0x00});
    iokit.add("TZ0U", "ui8 ", Bytes{40});  // integer type: never a temperature
    iokit.add("tC0P", "flt", flt(40));     // lower-case t
    iokit.add("Tg0f", "flt", flt(40));
    iokit.add("PSTR", "flt", flt(12));
    iokit.add("TH0a", "fpe2", Bytes{0x00, 0xA0});
    // Name and type would both qualify, but the info request made during discovery fails, so the
    // key is left out of the list.
    iokit.add("TBad", "flt", flt(40)).infoFailures = 1;
    auto smc = openOrFail(iokit);

    EXPECT_EQ(smc->temperatureKeys(), (std::vector<std::string>{"TC0P", "Tg0f", "TH0a"}));
    int before = iokit.exchanges;
    EXPECT_EQ(smc->read("Tg0f"), 40.0);
    EXPECT_EQ(iokit.exchanges, before + 1);  // discovery cached the info
}

// TC0P could be found at index 0, but without a readable #KEY the client has no count to walk up
// to.
TEST(SMCTemperatureKeys, NoKeyCountMeansNoKeys) {
    FakeIOKit iokit;
    iokit.add("TC0P", "sp78", Bytes{0x28, 0x00});
    EXPECT_TRUE(openOrFail(iokit)->temperatureKeys().empty());
}

// FNum announces fans 0 and 1. Fan 0 has no F0Ac and is dropped, while fan 1 keeps its own index.
// Its speed is 0x1CE8 = 7400, divided by 4 for the two fraction bits of fpe2, so 1850; the missing
// F1Mn becomes 0.
TEST(SMCFans, SkipsUnreadableFansAndCountsMissingLimitsAsZero) {
    FakeIOKit iokit;
    iokit.add("FNum", "ui8", Bytes{2});
    iokit.add("F1Ac", "fpe2", Bytes{0x1C, 0xE8});
    iokit.add("F1Mx", "flt", flt(6000));
    EXPECT_EQ(openOrFail(iokit)->fans(), (std::vector<Fan>{{1, 1850, 0, 6000}}));
}

// With a two-digit index the names have five characters and the key code holds four, so "F10Ac" is
// asked as "F10A". Minimum and maximum then share one key and both read 900. Fans 0 to 9 have no
// keys and are skipped.
TEST(SMCFans, FanTenReadsTheKeyCutToFourBytes) {
    FakeIOKit iokit;
    iokit.add("FNum", "ui8", Bytes{11});
    iokit.add("F10A", "flt", flt(1200));
    iokit.add("F10M", "flt", flt(900));  // both "F10Mn" and "F10Mx" land here
    EXPECT_EQ(openOrFail(iokit)->fans(), (std::vector<Fan>{{10, 1200, 900, 900}}));
}

// Garbage counts must neither hang the first sample nor cost unbounded exchanges at every sample.
TEST(SMCCounts, KeyAndFanCountsAreBounded) {
    struct Case {
        const char* type;
        std::vector<std::uint8_t> bytes;
        std::uint32_t keyIndexesAsked;
        int fanKeysAsked;  // current-speed reads
    };
    // Counts above the limits are cut to them, while infinity, NaN and the negative 0xFC00 (-4 as
    // sp78) count as 0.
    const Case cases[] = {
        {"ui32", Bytes{0xFF, 0xFF, 0xFF, 0xFF}, SMC::maxKeyCount, SMC::maxFanCount},
        {"flt", flt(4e9f), SMC::maxKeyCount, SMC::maxFanCount},
        {"flt", flt(std::numeric_limits<float>::infinity()), 0, 0},
        {"flt", flt(std::numeric_limits<float>::quiet_NaN()), 0, 0},
        {"sp78", Bytes{0xFC, 0x00}, 0, 0},
        {"flt", flt(2.9f), 2, 2},  // the whole part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        FakeIOKit iokit;
        iokit.add("#KEY", c.type, c.bytes);
        iokit.add("FNum", c.type, c.bytes);
        auto smc = openOrFail(iokit);
        // These two reads put the info of both count keys in the cache, so each count below costs
        // a single value exchange, the 1 in the sums.
        smc->read("#KEY");
        smc->read("FNum");

        int before = iokit.exchanges;
        smc->temperatureKeys();
        // Neither key in the table starts with T, so no index leads to an info request. Indexes
        // past the table's end fail but still cost an exchange each.
        EXPECT_EQ(iokit.exchanges - before, 1 + static_cast<int>(c.keyIndexesAsked));
        before = iokit.exchanges;
        smc->fans();
        // A fan without a current speed is given up at once: its limits are not asked for, or the
        // sum would be higher.
        EXPECT_EQ(iokit.exchanges - before, 1 + c.fanKeysAsked);  // an unknown key costs one info request
    }
}

}  // namespace
}  // namespace kestrune
