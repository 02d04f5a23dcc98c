#pragma once
// What the thermal-state indicator shows for the OS thermal state's raw value: a dot colour and a
// phrase. Raw values a later OS may add show as unknown.
#include <string>

#include "core/model/palette.h"

namespace kestrune {

struct StatusDot {
    int state = 0;  // 0 nominal, 1 fair, 2 serious, 3 critical

    static constexpr double dotSize = 9;
    static constexpr double spacing = 6;

    Color color() const;
    std::string phrase() const;
};

}  // namespace kestrune
