#include "platform/ui/display_unit.h"

namespace kestrune {

void DisplayUnit::set(TemperatureUnit unit) {
    if (unit == unit_) return;
    unit_ = unit;
    emit changed();
}

}  // namespace kestrune
