#pragma once
// The content of one group's card in the sensors section: the group's name, count and hottest value,
// and one row per sensor with a box that pins it to the chart.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/sensor_limit.h"
#include "ui/dashboard/sensors_section_model.h"

class QCheckBox;
class QVBoxLayout;

namespace kestrune {

class DisplayUnit;
class SensorStore;
class SettingHub;
class ToneLabel;

class GroupList : public QWidget {
    Q_OBJECT
public:
    // The store must outlive the list; ticks go to its pins. With `settings` and `unit` (which must
    // outlive it too) each row's menu sets the sensor's alert limit, in the unit shown.
    GroupList(SensorStore& store, const SensorsSectionModel::Group& group, QWidget* parent = nullptr,
              SettingHub* settings = nullptr, const DisplayUnit* unit = nullptr);

    // Shows the group again; rows are rebuilt only when the set of sensors changed.
    void setGroup(const SensorsSectionModel::Group& group);

    // However narrow the row, a name keeps this many letters before its ellipsis.
    static constexpr int leastNameShown = 6;
    // Keys up to this long (a controller's own) are never cut.
    static constexpr std::size_t shortKey = 8;

    // The tick box of a sensor's row, or null.
    QCheckBox* checkBox(const std::string& key) const;
    // The label with a sensor's name, or null.
    ToneLabel* nameLabel(const std::string& key) const;

    // Hides the sensor of a row or shows it again, as its context menu does.
    void setHidden(const std::string& key, bool hide);
    // Asks for a name of the user's own for the sensor of a row, as its context menu's Rename… does.
    void rename(const std::string& key);
    // Asks for the temperature at or above which the user is told of the sensor of a row, as its
    // context menu's Alert above… does; in the fans' card, the speed under which a fan is told of, as
    // Alert below… does.
    void askLimit(const std::string& key);

signals:
    // The row's context menu asked for this sensor in the tray label.
    void showInMenuBarRequested(const std::string& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::string key;
        QWidget* widget;
        QCheckBox* box;
        ToneLabel* name;
        ToneLabel* keyLabel;
        ToneLabel* value;
    };
    void rebuildRows(const std::vector<SensorsSectionModel::Row>& rows);
    void toggled(const std::string& key, bool pin);
    void showMenu(const std::string& key, QWidget* row, const QPoint& at);

    void storeLimit(const std::string& key, const std::optional<SensorLimit>& limit);

    SensorStore& store_;
    SettingHub* settings_;
    const DisplayUnit* unit_;
    QVBoxLayout* column_;
    ToneLabel* title_;
    ToneLabel* summary_;
    std::vector<Row> rows_;
    std::vector<SensorsSectionModel::Row> shown_;
    bool fans_ = false;  // the fans' card
};

}  // namespace kestrune
