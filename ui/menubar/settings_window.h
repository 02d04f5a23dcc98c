#pragma once
// The small settings window the panel's "Settings…" opens: the temperature unit, where each band of
// summaries turns warm and hot, notifications with a switch per kind, and the panel's own two controls
// (menu-bar mode, open at login) bound to the same stored settings, so both places always show the same
// choice. Every control is reachable with the keyboard and carries an accessible name.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/alerts/alert.h"
#include "core/model/heat_scale.h"

class QButtonGroup;
class QCheckBox;
class QSpinBox;
class QGroupBox;
class QComboBox;
class QRadioButton;
class QLabel;
class QLineEdit;

namespace kestrune {

class LoginItem;
class StoredSetting;
struct ViewContext;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* objectName = "settingsWindow";

    // The display name of a sensor by its key, for the tray reading's picker.
    using SensorName = std::function<std::string(const std::string& key)>;

    // Both references must outlive the window. Without `sensorName` a chosen sensor is named by its key.
    SettingsWindow(ViewContext& views, LoginItem& loginItem, SensorName sensorName = {},
                   QWidget* parent = nullptr);

    // Shows the login item's state again, after it was changed elsewhere (the panel).
    void readLaunchAtLogin();

    QRadioButton* celsiusButton() const { return celsius_; }
    QRadioButton* fahrenheitButton() const { return fahrenheit_; }
    // A summary's warm and hot thresholds (by SummaryInfo::all()), in the unit shown, and why the last
    // pair typed there was not taken (empty once one is).
    QLineEdit* warmField(int summary) const { return heat_[static_cast<std::size_t>(summary)].warm; }
    QLineEdit* hotField(int summary) const { return heat_[static_cast<std::size_t>(summary)].hot; }
    QLabel* heatReason(int summary) const { return heat_[static_cast<std::size_t>(summary)].reason; }
    QCheckBox* notificationsBox() const { return notifications_; }
    // Hot parts, throttling, fans, connection.
    QCheckBox* kindBox(int i) const { return kinds_[static_cast<std::size_t>(i)]; }
    // The slow connection's limit in ms; 0 shows "Off".
    QSpinBox* slowAboveBox() const { return slowAbove_; }
    QComboBox* modePicker() const { return modePicker_; }
    // Which temperature the tray label shows; the chosen sensor is an entry only once there is one.
    QComboBox* readingPicker() const { return readingPicker_; }
    QCheckBox* openAtLoginBox() const { return openAtLogin_; }

signals:
    // The user switched "Open at login" here (whether or not the desktop took it).
    void launchAtLoginChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's three groups, each bound to its stored settings.
    QGroupBox* makeUnitGroup();
    QGroupBox* makeHeatGroup();
    // Takes the summary's pair as typed, or says next to it why not.
    void takeHeat(std::size_t summary);
    QGroupBox* makeNotificationGroup();
    QGroupBox* makeMenuBarGroup();
    QCheckBox* switchFor(StoredSetting* setting, const QString& text, QWidget* parent);
    void showStored();
    void showReading();
    void showHeat();

    LoginItem& loginItem_;
    StoredSetting* unit_;
    StoredSetting* mode_;
    StoredSetting* reading_;
    StoredSetting* sensor_;
    SensorName sensorName_;
    StoredSetting* enabled_;
    StoredSetting* slowAboveSetting_;
    std::array<StoredSetting*, AlertKindInfo::count> kindSettings_{};  // by AlertKindInfo::all()
    QButtonGroup* unitGroup_;
    QRadioButton* celsius_;
    QRadioButton* fahrenheit_;
    QCheckBox* notifications_;
    QSpinBox* slowAbove_;
    std::array<QCheckBox*, AlertKindInfo::count> kinds_{};
    QComboBox* modePicker_;
    QComboBox* readingPicker_;
    QCheckBox* openAtLogin_;
    struct HeatRow {
        StoredSetting* setting;
        QLineEdit* warm;
        QLineEdit* hot;
        QLabel* reason;
    };
    std::array<HeatRow, SummaryInfo::count> heat_{};  // by SummaryInfo::all()
    QLabel* warmTitle_;
    QLabel* hotTitle_;
    ViewContext& views_;
};

}  // namespace kestrune
