#pragma once
// What the controller says about a key: the size and type of its value.
#include <cstdint>

namespace kestrune {

struct SMCKeyInfo {
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;       // four-character code, first character most significant
    std::uint8_t dataAttributes = 0;  // kept as reported, never interpreted

    friend bool operator==(const SMCKeyInfo&, const SMCKeyInfo&) = default;
};

}  // namespace kestrune
