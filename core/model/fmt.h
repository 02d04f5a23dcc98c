#pragma once
// Number formatting shared by every surface.
#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// "--" for no value, else printf's "%.<digits>f".
std::string fmt(std::optional<double> value, int digits);

// Whole-number displays. Converting a double that is not finite or outside int64 to an integer is
// undefined behaviour, so these give no value for such input and the caller shows "--".
std::optional<std::int64_t> roundedWhole(double value);    // halves away from zero
std::optional<std::int64_t> truncatedWhole(double value);  // fraction dropped, toward zero
// The two above as text, "--" when there is no whole number to show.
std::string wholeText(std::optional<std::int64_t> value);

}  // namespace kestrune
