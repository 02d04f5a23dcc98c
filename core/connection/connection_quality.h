#pragma once
// The verdict on one connection measurement.
#include <string>

#include "core/model/wording.h"

namespace kestrune {

// Usable like an enumeration (`ConnectionQuality::good`, switch, ==) and carries its display label.
class ConnectionQuality {
public:
    enum Value { good, slow, offline };

    constexpr ConnectionQuality(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "Good", "Slow" or "Offline".
    std::string label(const Wording& wording = Wording::english()) const;

private:
    Value value_;
};

}  // namespace kestrune
