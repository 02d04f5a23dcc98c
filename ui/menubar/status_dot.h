#pragma once
// What the thermal-state indicator shows for the OS thermal state: a dot colour and a phrase. States a
// later OS may add show as unknown.
#include <string>

#include "core/model/palette.h"
#include "core/model/thermal_state.h"

namespace kestrune {

struct StatusDot {
    ThermalState state = ThermalState::nominal;
    // No sensor could be read: the OS's thermal state alone says too little to call it normal.
    bool nothingRead = false;

    static constexpr double dotSize = 9;
    static constexpr double spacing = 6;

    Color color() const;
    std::string phrase() const;
};

}  // namespace kestrune
