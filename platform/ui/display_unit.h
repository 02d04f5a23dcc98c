#pragma once
// The unit the views show temperatures in. The program makes one and keeps it bound to the stored
// setting; views read it when they draw and redraw when it changes. Main thread only.
#include <QObject>

#include "core/model/temperature_unit.h"

namespace kestrune {

class DisplayUnit : public QObject {
    Q_OBJECT
public:
    DisplayUnit() = default;

    TemperatureUnit current() const { return unit_; }
    // Tells every view when the unit really changes.
    void set(TemperatureUnit unit);

signals:
    void changed();

private:
    TemperatureUnit unit_ = TemperatureUnits::defaultUnit;
};

}  // namespace kestrune
