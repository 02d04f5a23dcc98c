#pragma once
// The length-then-value protocol of a string-valued sysctl, for the system-info adapters.
#include <cstddef>
#include <optional>
#include <string>

namespace kestrune {

// The processor's brand string, as the store asks for it.
inline constexpr const char* brandStringSysctlName = "machdep.cpu.brand_string";

// With `out` null, stores the length with the terminating zero in *length. Otherwise copies at most
// *length bytes (the zero included when it fits) and stores the count copied. Returns 0, or -1 when
// there is no value (the length is then left alone) or the buffer was too small.
int sysctlString(const std::optional<std::string>& value, void* out, std::size_t* length);

}  // namespace kestrune
