#pragma once
// One fan as the controller reports it: index from 0 and speeds in revolutions per minute. A minimum or
// maximum the controller does not report is 0.
namespace kestrune {

struct Fan {
    int id = 0;
    double rpm = 0;
    double minRPM = 0;
    double maxRPM = 0;

    friend bool operator==(const Fan&, const Fan&) = default;
};

}  // namespace kestrune
