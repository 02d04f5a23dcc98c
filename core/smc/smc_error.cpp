#include "core/smc/smc_error.h"

#include <cstdio>

namespace kestrune {

std::string SMCError::description() const {
    switch (kind) {
        case Kind::openFailed: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08x",
                          static_cast<unsigned>(static_cast<std::uint32_t>(code)));
            return filled(SampleErrors::openFailedPattern, {text});
        }
        case Kind::layout:
            return KESTRUNE_TEXT("kestrune::core", "Unexpected SMC data layout");
        case Kind::notFound:
            break;
    }
    return KESTRUNE_TEXT("kestrune::core", "AppleSMC service not found");
}

}  // namespace kestrune
