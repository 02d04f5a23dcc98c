#pragma once
// The temperature axis of a chart in the user's unit. The series stay in degrees Celsius on the
// chart's own Celsius axis; in Fahrenheit that axis is hidden and a second one, spanning the same
// range converted, is shown in its place, so no point is ever converted.
#include <QObject>
#include <QString>

class QChart;
class QValueAxis;
class QWidget;

namespace kestrune {

class DisplayUnit;

class TemperatureAxis : public QObject {
    Q_OBJECT
public:
    // `accessibleName` holds "%1" where the unit goes; it is set on `view`. The chart, view and unit must
    // outlive the axis, which becomes the view's child.
    static TemperatureAxis* attach(QChart* chart, QValueAxis* celsius, QWidget* view, const DisplayUnit& unit,
                                   QString accessibleName);

    QValueAxis* shown() const;

    // The Celsius axis every temperature chart plots on: the model's range, with round ticks (20, 40, ...
    // 100) rather than the range cut into equal fifths (20, 42.5, 65, ...).
    static void setUpCelsius(QValueAxis* celsius);

private:
    TemperatureAxis(QChart* chart, QValueAxis* celsius, QWidget* view, const DisplayUnit& unit,
                    QString accessibleName);
    void apply();
    void copyColors();

    QChart* chart_;
    QValueAxis* celsius_;
    QValueAxis* fahrenheit_;
    QWidget* view_;
    const DisplayUnit& unit_;
    QString accessibleName_;
};

}  // namespace kestrune
