#include "platform/ui/display_unit.h"

namespace kestrune {

DisplayUnit& DisplayUnit::instance() {
    static DisplayUnit unit;
    return unit;
}

void DisplayUnit::set(TemperatureUnit unit) {
    if (unit == unit_) return;
    unit_ = unit;
    emit changed();
}

}  // namespace kestrune
