#pragma once
// Every live sensor, one card per component group in an adaptive grid, each row with a box that pins
// the sensor to the history chart.
#include <QWidget>
#include <map>

#include "ui/dashboard/sensors_section_model.h"

class QPushButton;

namespace kestrune {

class AdaptiveGridLayout;
class Card;
class DisplayUnit;
class GroupList;
class SensorStore;
class SettingHub;
class ToneLabel;

class SensorsSection : public QWidget {
    Q_OBJECT
public:
    // The store, the unit and the settings must outlive the section. Without settings the rows offer no
    // alert of their own.
    SensorsSection(SensorStore& store, const DisplayUnit& unit, QWidget* parent = nullptr,
                   SettingHub* settings = nullptr);

    // Reads the store again: count line, cards, rows, values and ticks.
    void refresh();

    const SensorsSectionModel& model() const { return model_; }
    // The card of a group, or null when the group has no sensors.
    GroupList* groupList(SensorGroup group) const;
    // The fans' card, or null without fans.
    GroupList* fanList() const;
    QString countLine() const;
    // The control that shows hidden sensors or hides them again; out of sight while none is hidden.
    QPushButton* hiddenToggle() const { return hiddenToggle_; }

signals:
    // A sensor row's context menu asked for the sensor in the tray label.
    void showInMenuBarRequested(const std::string& key);

public:
    static constexpr int minimumColumnWidth = 270;
    static constexpr int gridSpacing = 12;

private:
    SensorStore& store_;
    const DisplayUnit& unit_;
    SettingHub* settings_;
    SensorLimits limits_;  // as stored, read again when written
    SensorsSectionModel model_;
    ToneLabel* count_;
    QPushButton* hiddenToggle_;
    bool showHidden_ = false;
    QWidget* grid_;
    AdaptiveGridLayout* gridLayout_;
    std::map<SensorGroup::Case, Card*> cards_;
    Card* fansCard_ = nullptr;
};

}  // namespace kestrune
