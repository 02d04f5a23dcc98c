#include "ui/dashboard/chart_point.h"

#include <charconv>

namespace kestrune {

std::string ChartPoint::id() const {
    // Plain decimal digits (never an exponent), as few as read back as the same double. The largest
    // double needs 309 integer digits.
    char digits[400];
    auto result = std::to_chars(digits, digits + sizeof digits, date.secondsSinceReferenceDate,
                                std::chars_format::fixed);
    return series + "-" + std::string(digits, result.ptr);
}

}  // namespace kestrune
