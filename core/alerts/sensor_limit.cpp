#include "core/alerts/sensor_limit.h"

namespace kestrune {

bool SensorLimit::usable() const {
    if (below) return value > 0 && value <= highestSpeed;  // false for a value that is not a number
    return value >= lowestTemperature && value <= highestTemperature;
}

}  // namespace kestrune
