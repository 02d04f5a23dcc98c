#pragma once
// The client of the machine's System Management Controller: the only code that talks to it. It reads
// key values by name, discovers the temperature keys and enumerates the fans, exchanging SMCKeyData
// records with the AppleSMC user client through the IOKit port. Not safe for concurrent use: one
// instance lives on the sampling queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/ports/iokit.h"
#include "core/smc/fan.h"
#include "core/smc/smc_error.h"
#include "core/smc/smc_key_data.h"
#include "core/smc/smc_key_info.h"

namespace kestrune {

class SMC {
public:
    // Counts from the controller are trusted only up to these bounds (see smc.cpp for why).
    static constexpr std::uint32_t maxKeyCount = 65536;
    static constexpr int maxFanCount = 100;

    // Opens the AppleSMC service (or the keys endpoint when there is none). The IOKit port must
    // outlive the client.
    static std::variant<std::unique_ptr<SMC>, SMCError> open(IOKit& iokit);

    SMC(const SMC&) = delete;
    SMC& operator=(const SMC&) = delete;
    ~SMC();  // closes the connection

    // Value conversions; no state, no platform.
    static std::uint32_t fourCC(std::string_view name);
    static std::string string(std::uint32_t code);
    static std::optional<double> decode(std::string_view type, std::span<const std::uint8_t> bytes);

    // The decoded value of a key; only the first four bytes of the name count.
    std::optional<double> read(std::string_view name);
    // Every key holding a temperature, in the controller's index order. Caches each one's key info.
    std::vector<std::string> temperatureKeys();
    // One entry per fan whose current speed reads, in index order.
    std::vector<Fan> fans();

    // Key info through a cache that keeps successes only, so a failed request is asked again.
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t code);
    // One exchange; no value unless both the platform call and the record's result byte say success.
    std::optional<SMCKeyData> call(const SMCKeyData& input);

    io_connect_t connection() const { return connection_; }

private:
    SMC(IOKit& iokit, io_connect_t connection) : iokit_(iokit), connection_(connection) {}

    struct Exchange {
        kern_return_t result = kIOReturnSuccess;
        std::size_t outputSize = 0;  // as the service reports it
        SMCKeyData output{};
    };
    Exchange exchange(const SMCKeyData& input);
    // False when the service answers with a record of another size than SMCKeyData.
    bool recordSizeMatches();
    void remember(std::uint32_t code, const SMCKeyData& output);

    IOKit& iokit_;
    io_connect_t connection_ = 0;
    std::unordered_map<std::uint32_t, SMCKeyInfo> infoCache_;
};

}  // namespace kestrune
