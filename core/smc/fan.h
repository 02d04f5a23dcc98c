#pragma once
// One fan as the controller reports it.

namespace kestrune {

struct Fan {
    int id = 0;         // the fan's index in the controller, from 0; also its identity
    double rpm = 0;     // current speed
    double minRPM = 0;  // 0 when the controller does not report it
    double maxRPM = 0;  // 0 when the controller does not report it

    friend bool operator==(const Fan&, const Fan&) = default;
};

}  // namespace kestrune
