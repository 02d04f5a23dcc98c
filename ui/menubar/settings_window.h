#pragma once
// The small settings window the panel's "Settings…" opens: the temperature unit, notifications with a
// switch per kind, and the panel's own two controls (menu-bar mode, open at login) bound to the same
// stored settings, so both places always show the same choice. Every control is reachable with the
// keyboard and carries an accessible name.
#include <QWidget>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QComboBox;
class QRadioButton;

namespace kestrune {

class LoginItem;
class StoredSetting;
class UserDefaults;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* objectName = "settingsWindow";

    // Both references must outlive the window.
    SettingsWindow(UserDefaults& defaults, LoginItem& loginItem, QWidget* parent = nullptr);

    // Shows the login item's state again, after it was changed elsewhere (the panel).
    void readLaunchAtLogin();

    QRadioButton* celsiusButton() const { return celsius_; }
    QRadioButton* fahrenheitButton() const { return fahrenheit_; }
    QCheckBox* notificationsBox() const { return notifications_; }
    // Hot parts, throttling, fans, connection.
    QCheckBox* kindBox(int i) const { return kinds_[static_cast<std::size_t>(i)]; }
    QComboBox* modePicker() const { return modePicker_; }
    QCheckBox* openAtLoginBox() const { return openAtLogin_; }

signals:
    // The user switched "Open at login" here (whether or not the desktop took it).
    void launchAtLoginChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window's three groups, each bound to its stored settings.
    QGroupBox* makeUnitGroup();
    QGroupBox* makeNotificationGroup();
    QGroupBox* makeMenuBarGroup();
    QCheckBox* switchFor(StoredSetting* setting, const QString& text, QWidget* parent);
    void showStored();

    LoginItem& loginItem_;
    StoredSetting* unit_;
    StoredSetting* mode_;
    StoredSetting* enabled_;
    std::array<StoredSetting*, 4> kindSettings_{};
    QButtonGroup* unitGroup_;
    QRadioButton* celsius_;
    QRadioButton* fahrenheit_;
    QCheckBox* notifications_;
    std::array<QCheckBox*, 4> kinds_{};
    QComboBox* modePicker_;
    QCheckBox* openAtLogin_;
};

}  // namespace kestrune
