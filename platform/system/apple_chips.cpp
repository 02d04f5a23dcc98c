#include "platform/system/apple_chips.h"

#include <array>
#include <utility>

namespace kestrune {

std::optional<std::string> appleChipName(std::string_view socId) {
    // The laptop chips Linux runs on; the one place to add a new one.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> chips{{
        {"t8103", "M1"},
        {"t6000", "M1 Pro"},
        {"t6001", "M1 Max"},
        {"t6002", "M1 Ultra"},
        {"t8112", "M2"},
        {"t6020", "M2 Pro"},
        {"t6021", "M2 Max"},
        {"t6022", "M2 Ultra"},
        {"t8122", "M3"},
        {"t6030", "M3 Pro"},
        {"t6031", "M3 Max"},
        {"t6034", "M3 Max"},
        {"t8132", "M4"},
        {"t6040", "M4 Pro"},
        {"t6041", "M4 Max"},
    }};
    for (const auto& [id, name] : chips)
        if (id == socId) return std::string(name);
    return std::nullopt;
}

}  // namespace kestrune
