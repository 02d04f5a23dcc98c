#include "core/connection/connection_quality.h"

namespace kestrune {

std::string ConnectionQuality::label() const {
    switch (value_) {
        case good:
            return "Good";
        case slow:
            return "Slow";
        case offline:
            break;
    }
    return "Offline";
}

}  // namespace kestrune
