/*
 * Turns a connection verdict into its display word through the given wording; offline leaves the
 * switch and shares the final return.
 */
#include "core/connection/connection_quality.h"

namespace kestrune {

std::string ConnectionQuality::label(const Wording& wording) const {
    switch (value_) {
        case good:
            return wording(KESTRUNE_TEXT("kestrune::core", "Good"));
        case slow:
            return wording(KESTRUNE_TEXT("kestrune::core", "Slow"));
        case offline:
            break;
    }
    return wording(KESTRUNE_TEXT("kestrune::core", "Offline"));
}

}  // namespace kestrune
