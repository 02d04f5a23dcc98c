#pragma once
// The 80-byte record exchanged with the AppleSMC user client. It is a wire format shared with the
// service, so every offset is pinned below; integers are in host byte order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kestrune {

enum class SMCCommand : std::uint8_t {
    readValue = 5,
    readKeyAtIndex = 8,
    readKeyInfo = 9,
};

struct SMCKeyData {
    std::uint32_t key = 0;
    std::array<std::uint8_t, 24> reserved{};  // version and limit data; zero on input, never read
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0;
    std::uint8_t dataAttributes = 0;
    std::array<std::uint8_t, 3> padding0{};
    std::uint8_t result = 0;  // 0 is success
    std::uint8_t status = 0;
    std::uint8_t command = 0;
    std::uint8_t padding1 = 0;
    std::uint32_t index = 0;
    std::array<std::uint8_t, 32> bytes{};
};

// The selector of the struct method that exchanges one record.
inline constexpr std::uint32_t kSMCStructSelector = 2;

static_assert(std::is_standard_layout_v<SMCKeyData> && std::is_trivially_copyable_v<SMCKeyData>);
static_assert(sizeof(SMCKeyData) == 80);
static_assert(offsetof(SMCKeyData, key) == 0);
static_assert(offsetof(SMCKeyData, reserved) == 4);
static_assert(offsetof(SMCKeyData, dataSize) == 28);
static_assert(offsetof(SMCKeyData, dataType) == 32);
static_assert(offsetof(SMCKeyData, dataAttributes) == 36);
static_assert(offsetof(SMCKeyData, result) == 40);
static_assert(offsetof(SMCKeyData, status) == 41);
static_assert(offsetof(SMCKeyData, command) == 42);
static_assert(offsetof(SMCKeyData, index) == 44);
static_assert(offsetof(SMCKeyData, bytes) == 48);

}  // namespace kestrune
