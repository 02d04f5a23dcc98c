#include "core/smc/smc_error.h"

#include <cstdio>

namespace kestrune {

std::string SMCError::description() const {
    switch (kind) {
        case Kind::openFailed: {
            char text[64];
            std::snprintf(text, sizeof text, "Could not open AppleSMC (error 0x%08x)",
                          static_cast<unsigned>(static_cast<std::uint32_t>(code)));
            return text;
        }
        case Kind::layout:
            return "Unexpected SMC data layout";
        case Kind::notFound:
            break;
    }
    return "AppleSMC service not found";
}

}  // namespace kestrune
