/*
 * Answers SMC key queries from a provider that the service shares with each client it opens.
 * callStructMethod() checks the shape of the call and copies the record in and out, while answer()
 * turns the record's command into provider calls. A malformed call fails with an IOKit code and
 * leaves the output alone; a refused key or command still returns success, with the reason in the
 * record's result byte.
 */
#include "platform/iokit/apple_smc_service.h"

#include <algorithm>
#include <cstring>

#include "core/smc/smc_key_data.h"
#include "platform/iokit/io_return.h"

namespace kestrune {

namespace {

class AppleSmcUserClient : public StandInIOKit::UserClient {
public:
    explicit AppleSmcUserClient(std::shared_ptr<SmcKeyProvider> provider) : provider_(std::move(provider)) {}

    kern_return_t callStructMethod(std::uint32_t selector, const void* input, std::size_t inputSize,
                                   void* output, std::size_t* outputSize) override {
        if (selector != kSMCStructSelector) return kIOReturnUnsupported;
        if (inputSize != sizeof(SMCKeyData) || *outputSize < sizeof(SMCKeyData)) return kIOReturnBadArgument;
        SMCKeyData in;
        // Copied because the caller's buffer need not be aligned for the record; the reply is also
        // built apart, so input and output may be one buffer.
        std::memcpy(&in, input, sizeof in);
        SMCKeyData out{};
        out.key = in.key;
        out.command = in.command;
        out.result = answer(in, out);
        std::memcpy(output, &out, sizeof out);
        *outputSize = sizeof out;
        return kIOReturnSuccess;
    }

private:
    std::uint8_t answer(const SMCKeyData& in, SMCKeyData& out) {
        switch (static_cast<SMCCommand>(in.command)) {
            case SMCCommand::readKeyInfo: {
                auto info = provider_->keyInfo(in.key);
                if (!info) return AppleSmcService::resultKeyNotFound;
                out.dataSize = info->dataSize;
                out.dataType = info->dataType;
                out.dataAttributes = info->dataAttributes;
                return 0;
            }
            case SMCCommand::readValue: {
                // Asked first to tell an unknown key from a known one that does not answer now.
                auto info = provider_->keyInfo(in.key);
                if (!info) return AppleSmcService::resultKeyNotFound;
                auto bytes = provider_->readValue(in.key);
                if (!bytes) return AppleSmcService::resultError;
                out.dataSize = info->dataSize;
                // Bytes beyond the record's room are cut off, and a shorter value leaves the rest
                // zero.
                std::copy_n(bytes->begin(), std::min(bytes->size(), out.bytes.size()), out.bytes.begin());
                return 0;
            }
            case SMCCommand::readKeyAtIndex: {
                auto key = provider_->keyAtIndex(in.index);
                if (!key) return AppleSmcService::resultKeyNotFound;
                out.key = *key;
                return 0;
            }
        }
        return AppleSmcService::resultBadCommand;
    }

    std::shared_ptr<SmcKeyProvider> provider_;
};

}  // namespace

kern_return_t AppleSmcService::open(std::uint32_t type, std::unique_ptr<StandInIOKit::UserClient>* client) {
    if (type != 0) return kIOReturnBadArgument;
    *client = std::make_unique<AppleSmcUserClient>(provider_);
    return kIOReturnSuccess;
}

}  // namespace kestrune
