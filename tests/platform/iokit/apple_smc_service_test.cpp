#include "platform/iokit/apple_smc_service.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/smc/smc.h"
#include "platform/iokit/io_return.h"
#include "platform/iokit/smc_key_table.h"
#include "platform/iokit/stand_in_iokit.h"

namespace kestrune {
namespace {

using Entry = SmcKeyTable::Entry;

class StandInSmc : public ::testing::Test {
protected:
    void SetUp() override {
        int reads = 0;
        // Expectations below depend on this list. Its six entries plus the table's own #KEY make
        // seven keys at indexes 0 to 6, so #KEY reads 7 and index 7 is past the end. The order
        // counts too: temperatureKeys() is expected to give the T keys as they stand here, not
        // sorted.
        table = std::make_shared<SmcKeyTable>(std::vector<Entry>{
            Entry::flt("TC0P", [] { return 45.0; }),
            Entry::sp78("Tg0P", [] { return -24.5; }),
            Entry::ui8("FNum", [] { return 1; }),
            Entry::fpe2("F0Ac", [] { return 1800; }),
            Entry::text("RPlt", "j416c"),
            Entry::flt("TFlk",
                       [reads]() mutable -> std::optional<double> {
                           // The count lives in the closure, since `reads` is captured by value
                           // and the local ends with SetUp. The first read gives 30.0, later ones
                           // nothing, so a client that read values while listing keys would use up
                           // the good answer.
                           return ++reads > 1 ? std::nullopt : std::optional(30.0);
                       }),
        });
        iokit.registerService("AppleSMC", std::make_shared<AppleSmcService>(table));
    }

    // Gives back the service object as soon as the connection is open; the connection stays usable
    // without it.
    io_connect_t openConnection() {
        io_service_t service = iokit.getMatchingService(iokit.serviceMatching("AppleSMC"));
        io_connect_t connection = 0;
        EXPECT_EQ(iokit.serviceOpen(service, 0, &connection), kIOReturnSuccess);
        iokit.objectRelease(service);
        return connection;
    }

    std::shared_ptr<SmcKeyTable> table;
    StandInIOKit iokit;
};

TEST_F(StandInSmc, ServiceObjectsAndConnectionsHaveALifecycle) {
    EXPECT_EQ(iokit.getMatchingService(iokit.serviceMatching("AppleSMCKeysEndpoint")), 0u);
    io_service_t service = iokit.getMatchingService(iokit.serviceMatching("AppleSMC"));
    ASSERT_NE(service, 0u);
    io_connect_t connection = 0;
    EXPECT_EQ(iokit.serviceOpen(service, 1, &connection), kIOReturnBadArgument);  // no such connection type
    EXPECT_EQ(iokit.serviceOpen(service, 0, &connection), kIOReturnSuccess);
    EXPECT_NE(connection, service);
    EXPECT_EQ(iokit.objectRelease(service), kIOReturnSuccess);
    EXPECT_EQ(iokit.objectRelease(service), kIOReturnBadArgument);
    EXPECT_EQ(iokit.serviceOpen(service, 0, &connection), kIOReturnBadArgument);  // released
    EXPECT_EQ(iokit.liveObjectCount(), 0u);
    // Releasing the service leaves the connection open: the two are counted apart and ended by
    // different calls.
    EXPECT_EQ(iokit.openConnectionCount(), 1u);
    EXPECT_EQ(iokit.serviceClose(connection), kIOReturnSuccess);
    EXPECT_EQ(iokit.openConnectionCount(), 0u);
    SMCKeyData in{}, out{};
    std::size_t size = sizeof out;
    EXPECT_EQ(iokit.connectCallStructMethod(connection, 2, &in, sizeof in, &out, &size), kIOReturnNotOpen);
}

// The raw record protocol, as the controller speaks it.
TEST_F(StandInSmc, AnswersTheThreeCommandsAndRejectsEverythingElse) {
    io_connect_t connection = openConnection();
    // Failures show at two levels: a malformed call fails in its return code, while a well-formed
    // one the controller refuses returns success with the reason in the record's result byte.
    struct Case {
        const char* what;
        std::uint32_t selector;
        std::size_t inputSize, outputSize;
        SMCKeyData input;
        kern_return_t expectedReturn;
        std::uint8_t expectedResult;
    };
    auto record = [](SMCCommand command, std::uint32_t key, std::uint32_t index = 0) {
        SMCKeyData d{};
        d.command = static_cast<std::uint8_t>(command);
        d.key = key;
        d.index = index;
        return d;
    };
    const std::uint32_t tc0p = SMC::fourCC("TC0P"), nope = SMC::fourCC("NOPE");
    const Case cases[] = {
        {"key info", 2, 80, 80, record(SMCCommand::readKeyInfo, tc0p), kIOReturnSuccess, 0},
        {"unknown key info", 2, 80, 80, record(SMCCommand::readKeyInfo, nope), kIOReturnSuccess, 0x84},
        {"unknown key value", 2, 80, 80, record(SMCCommand::readValue, nope), kIOReturnSuccess, 0x84},
        {"index past the end", 2, 80, 80, record(SMCCommand::readKeyAtIndex, 0, 7), kIOReturnSuccess, 0x84},
        {"unknown command", 2, 80, 80, record(SMCCommand{6}, tc0p), kIOReturnSuccess, 0x82},
        {"wrong selector", 3, 80, 80, record(SMCCommand::readKeyInfo, tc0p), kIOReturnUnsupported, 0},
        {"short input", 2, 79, 80, record(SMCCommand::readKeyInfo, tc0p), kIOReturnBadArgument, 0},
        {"long input", 2, 81, 80, record(SMCCommand::readKeyInfo, tc0p), kIOReturnBadArgument, 0},
        {"short output", 2, 80, 40, record(SMCCommand::readKeyInfo, tc0p), kIOReturnBadArgument, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Larger than a record, so the 81-byte case still lies within the array.
        unsigned char input[96] = {}, output[96] = {};
        std::memcpy(input, &c.input, sizeof c.input);
        // The size goes in as the buffer's capacity and comes back as the bytes written, hence a
        // copy of the constant case.
        std::size_t outputSize = c.outputSize;
        EXPECT_EQ(
            iokit.connectCallStructMethod(connection, c.selector, input, c.inputSize, output, &outputSize),
            c.expectedReturn);
        // A rejected call promises no output record, so expectedResult is not checked for it.
        if (c.expectedReturn != kIOReturnSuccess) continue;
        SMCKeyData out;
        std::memcpy(&out, output, sizeof out);
        EXPECT_EQ(out.result, c.expectedResult);
        EXPECT_EQ(outputSize, 80u);
    }
}

// Through the real client: what the table serves is what the client decodes.
TEST_F(StandInSmc, ServesTheTableToTheRealClient) {
    auto opened = SMC::open(iokit);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SMC>>(opened));
    auto& smc = *std::get<std::unique_ptr<SMC>>(opened);
    EXPECT_EQ(smc.read("#KEY"), 7.0);  // served by the table itself, counted as a key
    EXPECT_EQ(smc.read("TC0P"), 45.0);
    EXPECT_EQ(smc.read("Tg0P"), -24.5);
    EXPECT_FALSE(smc.read("RPlt"));  // a text key has no number
    EXPECT_EQ(smc.keyInfo(SMC::fourCC("FNum"))->dataType, SMC::fourCC("ui8 "));
    EXPECT_EQ(smc.temperatureKeys(), (std::vector<std::string>{"TC0P", "Tg0P", "TFlk"}));
    // FNum gives one fan and F0Ac its 1800; the table has no other F0 key, so the remaining
    // figures are 0.
    EXPECT_EQ(smc.fans(), (std::vector<Fan>{{0, 1800, 0, 0}}));
    EXPECT_EQ(smc.read("TFlk"), 30.0);
    EXPECT_FALSE(smc.read("TFlk"));  // the key stopped answering

    std::uint64_t before = iokit.exchangeCount();
    smc.read("TC0P");
    // TC0P was read above, so its type is already known; fetching the key info again would make
    // two exchanges.
    EXPECT_EQ(iokit.exchangeCount(), before + 1);
    EXPECT_EQ(iokit.liveObjectCount(), 0u);
}

}  // namespace
}  // namespace kestrune
