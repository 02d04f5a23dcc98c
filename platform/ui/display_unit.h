#pragma once
// The unit the views show temperatures in, and the thresholds they colour them by. The program makes one
// and keeps it bound to the stored settings; views read it when they draw and redraw when it changes.
// Main thread only.
#include <QObject>

#include "core/model/heat_scale.h"
#include "core/model/temperature_unit.h"

namespace kestrune {

class DisplayUnit : public QObject {
    Q_OBJECT
public:
    DisplayUnit() = default;

    TemperatureUnit current() const { return unit_; }
    const HeatScale& heat() const { return heat_; }
    // Each tells every view when the value really changes.
    void set(TemperatureUnit unit);
    void set(const HeatScale& heat);

signals:
    void changed();

private:
    TemperatureUnit unit_ = TemperatureUnits::defaultUnit;
    HeatScale heat_;
};

}  // namespace kestrune
