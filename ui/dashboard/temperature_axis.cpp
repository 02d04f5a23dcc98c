/*
 * Keeps a Fahrenheit axis beside a chart's Celsius axis and shows one of the two. The range,
 * colours and fonts flow one way, from Celsius to Fahrenheit, driven by the Celsius axis's
 * signals. A change of unit only switches which axis is visible and renames the view for screen
 * readers.
 */
#include "ui/dashboard/temperature_axis.h"

#include <QChart>
#include <QValueAxis>
#include <QWidget>

#include "platform/ui/display_unit.h"
#include "ui/dashboard/history_chart_model.h"

namespace kestrune {

TemperatureAxis* TemperatureAxis::attach(QChart* chart, QValueAxis* celsius, QWidget* view,
                                         const DisplayUnit& unit, QString accessibleName) {
    return new TemperatureAxis(chart, celsius, view, unit, std::move(accessibleName));
}

TemperatureAxis::TemperatureAxis(QChart* chart, QValueAxis* celsius, QWidget* view, const DisplayUnit& unit,
                                 QString accessibleName)
    : QObject(view),
      chart_(chart),
      celsius_(celsius),
      fahrenheit_(new QValueAxis),
      view_(view),
      unit_(unit),
      accessibleName_(std::move(accessibleName)) {
    const auto f = TemperatureUnit::fahrenheit;
    fahrenheit_->setRange(inUnit(celsius_->min(), f), inUnit(celsius_->max(), f));
    fahrenheit_->setTitleText(TemperatureUnits::symbol(f));
    fahrenheit_->setLabelFormat("%d");
    fahrenheit_->setTickType(QValueAxis::TicksDynamic);
    // Ticks count from 0 in steps of 40 whatever the range: a lower end of 20 °C becomes 68 °F,
    // and the first tick falls at 80, then 120.
    fahrenheit_->setTickAnchor(0);
    fahrenheit_->setTickInterval(40);
    // The chart takes ownership of the axis. No series is attached to it, as it only labels the
    // scale.
    chart_->addAxis(fahrenheit_, Qt::AlignLeft);
    // The range can only follow a Celsius axis that keeps its own; it is set once, as the charts do.
    connect(celsius_, &QValueAxis::rangeChanged, this, [this](qreal min, qreal max) {
        // The conversion is linear, so converting both ends puts each Fahrenheit label level with
        // the Celsius points it describes.
        fahrenheit_->setRange(inUnit(min, TemperatureUnit::fahrenheit),
                              inUnit(max, TemperatureUnit::fahrenheit));
    });
    connect(&unit_, &DisplayUnit::changed, this, &TemperatureAxis::apply);
    // The charts colour their Celsius axis from the window's palette, at start and on every change.
    connect(celsius_, &QAbstractAxis::labelsColorChanged, this, &TemperatureAxis::copyColors);
    connect(celsius_, &QAbstractAxis::titleBrushChanged, this, &TemperatureAxis::copyColors);
    connect(celsius_, &QAbstractAxis::linePenChanged, this, &TemperatureAxis::copyColors);
    connect(celsius_, &QAbstractAxis::gridLinePenChanged, this, &TemperatureAxis::copyColors);
    // Sets the starting unit, since the signal above reports only later changes.
    apply();
}

void TemperatureAxis::setUpCelsius(QValueAxis* celsius) {
    celsius->setRange(HistoryChartModel::minimum, HistoryChartModel::maximum);
    celsius->setTitleText("°C");
    celsius->setLabelFormat("%d");
    celsius->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at the minimum puts the first tick on the lower end of the axis.
    celsius->setTickAnchor(HistoryChartModel::minimum);
    celsius->setTickInterval(20);
}

// Relies on apply() leaving exactly one axis visible.
QValueAxis* TemperatureAxis::shown() const {
    return fahrenheit_->isVisible() ? fahrenheit_ : celsius_;
}

void TemperatureAxis::apply() {
    const TemperatureUnit unit = unit_.current();
    const bool fahrenheit = unit == TemperatureUnit::fahrenheit;
    celsius_->setVisible(!fahrenheit);
    fahrenheit_->setVisible(fahrenheit);
    copyColors();
    // The stored name keeps its "%1", so every switch fills it afresh.
    view_->setAccessibleName(accessibleName_.arg(TemperatureUnits::symbol(unit)));
}

// Copies everything whichever signal came, so their order does not matter. Writing only to the
// Fahrenheit axis, whose signals are not connected here, keeps it from calling itself.
void TemperatureAxis::copyColors() {
    fahrenheit_->setLabelsColor(celsius_->labelsColor());
    fahrenheit_->setTitleBrush(celsius_->titleBrush());
    fahrenheit_->setLinePen(celsius_->linePen());
    fahrenheit_->setGridLinePen(celsius_->gridLinePen());
    fahrenheit_->setLabelsFont(celsius_->labelsFont());
    fahrenheit_->setTitleFont(celsius_->titleFont());
}

}  // namespace kestrune
