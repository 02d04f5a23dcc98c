/*
 * The new value is stored before the signal, so a view reading it back gets the new one.
 */
#include "platform/ui/display_unit.h"

namespace kestrune {

void DisplayUnit::set(TemperatureUnit unit) {
    if (unit == unit_) return;
    unit_ = unit;
    emit changed();
}

void DisplayUnit::set(const HeatScale& heat) {
    if (heat == heat_) return;
    heat_ = heat;
    emit changed();
}

}  // namespace kestrune
