/*
 * Stands in for the IOKit calls the SMC client makes and records them for the test to check. A
 * test adds keys and sets failures, then the client looks up a service, opens it and sends records
 * through connectCallStructMethod. That call checks the sizes, lets answer() fill a fresh record
 * from the key table, and hands it to tamper before copying it out. Failures come at two levels:
 * the returned kernel code, and the result byte inside a record whose exchange succeeded.
 */
#pragma once
// A scripted IOKit for unit tests of the SMC client: a key table answered through the real record
// format, with counters and switches to inject the failures a real service can produce.
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/iokit.h"
#include "core/smc/smc_key_data.h"

namespace kestrune::test {

class FakeIOKit : public IOKit {
public:
    struct Key {
        std::string name;
        std::string type;  // padded with spaces to four characters
        std::vector<std::uint8_t> bytes;
        // May differ from the length of bytes, which lets a test announce a size that the stored
        // value does not have.
        std::uint32_t size = 0;  // reported in the key info
        int infoFailures = 0;    // key-info requests that fail before one succeeds
        bool valueFails = false;
    };

    // Service handles by class name; a name missing here is looked up as 0, meaning no such
    // service.
    std::map<std::string, io_service_t> services{{"AppleSMC", 0x1001}};
    kern_return_t openResult = kIOReturnSuccess;
    io_connect_t connectionHandle = 0x2002;
    // Lets a test rewrite an answer (result, record, reported size) after the table produced it.
    std::function<void(SMCKeyData& output, kern_return_t& result, std::size_t& outputSize)> tamper;

    std::vector<std::string> matched;
    std::vector<io_object_t> released;
    std::vector<io_connect_t> closed;
    int exchanges = 0;
    // Counts failed reads and reads of unknown keys too.
    std::map<std::uint32_t, int> valueReads;  // by key code

    // Adds a key at the next index; size defaults to the number of bytes.
    Key& add(const std::string& name, const std::string& type, std::vector<std::uint8_t> bytes,
             std::optional<std::uint32_t> size = std::nullopt) {
        std::string padded = type;
        // Also cuts longer types: "flt" becomes "flt " and "sp78 " becomes "sp78".
        padded.resize(4, ' ');
        // Taken before the vector is moved from in the next statement.
        auto n = static_cast<std::uint32_t>(bytes.size());
        keys.push_back(Key{name, padded, std::move(bytes), size.value_or(n)});
        // The reference lets a test set failures on the new key. Use it before the next add, which
        // may reallocate the vector and leave it dangling.
        return keys.back();
    }
    // With duplicate names the key added first wins.
    Key* find(std::uint32_t code) {
        for (auto& k : keys)
            if (code4(k.name) == code) return &k;
        return nullptr;
    }
    // A float's value bytes as the controller stores them (little-endian).
    static std::vector<std::uint8_t> flt(float value) {
        auto bits = std::bit_cast<std::uint32_t>(value);
        return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    }
    // Packs the first four characters, most significant first, and fills short names with spaces,
    // so "ui8" gives 0x75693820. SMC::fourCC does not pad, so a key name under four characters
    // would not match the client's code. The cast to an unsigned byte keeps a negative char from
    // setting the higher bits.
    static std::uint32_t code4(const std::string& s) {
        std::uint32_t c = 0;
        for (std::size_t i = 0; i < 4; ++i) c = c << 8 | static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
        return c;
    }

    Matching serviceMatching(const std::string& className) override { return {className}; }
    io_service_t getMatchingService(const Matching& matching) override {
        // Recorded before the lookup, so that misses and the order of attempts show up as well.
        matched.push_back(matching.className);
        auto it = services.find(matching.className);
        return it == services.end() ? 0 : it->second;
    }
    kern_return_t serviceOpen(io_service_t, std::uint32_t, io_connect_t* connect) override {
        // On refusal the caller's connection variable is left untouched.
        if (openResult != kIOReturnSuccess) return openResult;
        *connect = connectionHandle;
        return kIOReturnSuccess;
    }
    kern_return_t objectRelease(io_object_t object) override {
        released.push_back(object);
        return kIOReturnSuccess;
    }
    kern_return_t serviceClose(io_connect_t connection) override {
        closed.push_back(connection);
        return kIOReturnSuccess;
    }
    kern_return_t connectCallStructMethod(io_connect_t, std::uint32_t selector, const void* input,
                                          std::size_t inputSize, void* output,
                                          std::size_t* outputSize) override {
        // Counted before the checks, so refused calls are included.
        ++exchanges;
        // On entry outputSize holds the room in the caller's buffer. Checking it here is what
        // allows the full record to be copied out below.
        if (selector != kSMCStructSelector || inputSize != sizeof(SMCKeyData) ||
            *outputSize < sizeof(SMCKeyData))
            return static_cast<kern_return_t>(0xe00002c2);
        SMCKeyData in;
        std::memcpy(&in, input, sizeof in);
        SMCKeyData out{};
        // Echoes the requested key; only readKeyAtIndex replaces it, with the name found.
        out.key = in.key;
        answer(in, out);
        kern_return_t result = kIOReturnSuccess;
        std::size_t size = sizeof out;
        if (tamper) tamper(out, result, size);
        // The whole record is copied even if tamper reported a smaller size or an error, so the
        // client has to judge by those and not by the contents.
        std::memcpy(output, &out, sizeof out);
        *outputSize = size;
        return result;
    }

    // The position in this vector is the index that readKeyAtIndex asks for, starting at 0.
    std::vector<Key> keys;

private:
    void answer(const SMCKeyData& in, SMCKeyData& out) {
        constexpr std::uint8_t notFound = 0x84;
        switch (static_cast<SMCCommand>(in.command)) {
            case SMCCommand::readKeyInfo: {
                Key* k = find(in.key);
                if (!k || k->infoFailures > 0) {
                    // Each failed request uses up one failure: with infoFailures = 1 the first
                    // request fails and the second succeeds.
                    if (k) --k->infoFailures;
                    out.result = notFound;
                    return;
                }
                out.dataSize = k->size;
                out.dataType = code4(k->type);
                return;
            }
            case SMCCommand::readValue: {
                Key* k = find(in.key);
                ++valueReads[in.key];
                if (!k || k->valueFails) {
                    out.result = notFound;
                    return;
                }
                // Copies no more than the record can hold: a 40-byte value is cut to 32. Shorter
                // values leave zeros behind them.
                std::memcpy(out.bytes.data(), k->bytes.data(), std::min(k->bytes.size(), out.bytes.size()));
                return;
            }
            case SMCCommand::readKeyAtIndex:
                if (in.index >= keys.size()) {
                    out.result = notFound;
                    return;
                }
                out.key = code4(keys[in.index].name);
                return;
        }
        // Reached only for a command without a case above, since each case returns.
        out.result = 0x82;
    }
};

}  // namespace kestrune::test
