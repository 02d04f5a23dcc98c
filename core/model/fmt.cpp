#include "core/model/fmt.h"

#include <cmath>
#include <cstdio>

namespace kestrune {

std::string fmt(std::optional<double> value, int digits) {
    if (!value) return "--";
    // A negative count has no meaning for a printf precision. Any other count is honoured: the text is
    // measured first, so a long one is never cut.
    const int precision = digits < 0 ? 0 : digits;
    char small[64];
    const int length = std::snprintf(small, sizeof small, "%.*f", precision, *value);
    if (length < 0) return {};  // beyond what printf can produce: it prints nothing either
    if (static_cast<std::size_t>(length) < sizeof small)
        return std::string(small, static_cast<std::size_t>(length));
    std::string out(static_cast<std::size_t>(length), '\0');
    std::snprintf(out.data(), out.size() + 1, "%.*f", precision, *value);
    return out;
}

namespace {
// 2^63 is exactly representable; every double below it in magnitude fits an int64.
constexpr double int64Limit = 9223372036854775808.0;

std::optional<std::int64_t> toInt64(double whole) {
    if (!std::isfinite(whole) || whole >= int64Limit || whole < -int64Limit) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}
}  // namespace

std::optional<std::int64_t> roundedWhole(double value) {
    return toInt64(std::round(value));
}
std::optional<std::int64_t> truncatedWhole(double value) {
    return toInt64(std::trunc(value));
}

std::string wholeText(std::optional<std::int64_t> value) {
    return value ? std::to_string(*value) : std::string("--");
}

}  // namespace kestrune
