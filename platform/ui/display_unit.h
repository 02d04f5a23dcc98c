#pragma once
// The unit every view of the process shows temperatures in, as the process's one display preference
// (like its locale). The program keeps it bound to the stored setting; views read it when they draw
// and redraw when it changes. Main thread only.
#include <QObject>

#include "core/model/temperature_unit.h"

namespace kestrune {

class DisplayUnit : public QObject {
    Q_OBJECT
public:
    static DisplayUnit& instance();
    static TemperatureUnit current() { return instance().unit_; }
    // Tells every view when the unit really changes.
    void set(TemperatureUnit unit);

signals:
    void changed();

private:
    DisplayUnit() = default;
    TemperatureUnit unit_ = TemperatureUnits::defaultUnit;
};

}  // namespace kestrune
