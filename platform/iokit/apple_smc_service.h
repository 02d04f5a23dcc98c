#pragma once
// The emulated AppleSMC service: its user client takes the 80-byte SMCKeyData record through
// selector 2 and answers key info, value and key-at-index from a key provider, as the controller would.
#include <cstdint>
#include <memory>

#include "platform/iokit/smc_key_provider.h"
#include "platform/iokit/stand_in_iokit.h"

namespace kestrune {

class AppleSmcService : public StandInIOKit::Service {
public:
    // Result bytes of the record (0 is success).
    static constexpr std::uint8_t resultError = 0x01;  // the key exists but did not answer
    static constexpr std::uint8_t resultBadCommand = 0x82;
    static constexpr std::uint8_t resultKeyNotFound = 0x84;  // also an index outside the table

    explicit AppleSmcService(std::shared_ptr<SmcKeyProvider> provider) : provider_(std::move(provider)) {}

    // Only connection type 0 exists.
    kern_return_t open(std::uint32_t type, std::unique_ptr<StandInIOKit::UserClient>* client) override;

private:
    std::shared_ptr<SmcKeyProvider> provider_;
};

}  // namespace kestrune
