#pragma once
// Value bytes in the controller's own types, so that providers serve what a real controller would and
// the client decodes them for real.
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrune::smc_encode {

// The four-character code of a name; shorter names are padded with spaces ("ui8" -> "ui8 ").
std::uint32_t code(std::string_view name);

std::vector<std::uint8_t> flt(float value);    // IEEE 754 single, little-endian
std::vector<std::uint8_t> sp78(double value);  // signed 7.8 fixed point, big-endian
std::vector<std::uint8_t> fpe2(double value);  // unsigned 14.2 fixed point, big-endian
std::vector<std::uint8_t> fp88(double value);  // unsigned 8.8 fixed point, big-endian
std::vector<std::uint8_t> ui8(std::uint8_t value);
std::vector<std::uint8_t> ui16(std::uint16_t value);  // big-endian
std::vector<std::uint8_t> ui32(std::uint32_t value);  // big-endian

}  // namespace kestrune::smc_encode
