#pragma once
// The drop-down panel: header, readings, fans, connection, error and the controls. It reads the store
// and the monitor, writes the menu-bar mode and the login item, and asks the shell for the rest
// (opening the dashboard, the update script, quitting) through its signals.
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ui/menubar/menu_panel_model.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace kestrune {

class ConnectionMonitor;
class DisplayUnit;
class LoginItem;
class SensorStore;
class StatusDotWidget;
class StoredSetting;
struct ViewContext;

class MenuPanel : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the panel. `sourceDir` is the checkout the program was built from.
    MenuPanel(SensorStore& store, ConnectionMonitor& connection, ViewContext& views, LoginItem& loginItem,
              std::optional<std::string> sourceDir, QWidget* parent = nullptr);
    ~MenuPanel() override;

    // Draws one model; normally called with the store's and monitor's values on every published change
    // while the panel is visible.
    void render(const MenuPanelModel& model);
    // The model for the store's and the monitor's current values.
    MenuPanelModel model() const;

    // Which items are shown, top to bottom, by object name; for tests and accessibility tools.
    std::vector<QWidget*> shownItems() const;
    bool launchAtLogin() const { return launchAtLogin_; }
    // Shows the login item's state again, after it was changed elsewhere (the settings window).
    void readLaunchAtLogin();
    int renderCount() const { return renderCount_; }

signals:
    void openDashboardRequested();
    void settingsRequested();
    // The user switched "Open at login" here (whether or not the desktop took it).
    void launchAtLoginChanged();
    void updateRequested(const QString& script);
    void quitRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A one-pixel border in the palette's mid colour, so the panel's edge shows over a window of the
    // same grey.
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildReadings();
    QWidget* buildConnection();
    QLabel* buildError();
    QWidget* buildDivider();
    QPushButton* buildOpenDashboard();
    QPushButton* buildSettings();
    QPushButton* buildUpdate();
    QWidget* buildMenuBarMode();
    QCheckBox* buildOpenAtLogin();
    QPushButton* buildQuit();

    void refresh();
    void restyle();
    // A reading's colour as text on the panel (readableOn); none: the primary text colour.
    QColor readable(const std::optional<QColor>& color) const;
    void setLaunchAtLogin(bool on);
    void showMode();
    void showItems(const std::vector<PanelItem>& items);
    void buildRows(std::size_t count);

    SensorStore& store_;
    ConnectionMonitor& connection_;
    const DisplayUnit& unit_;
    LoginItem& loginItem_;
    std::optional<std::string> sourceDir_;
    StoredSetting* mode_;
    bool launchAtLogin_ = false;
    int renderCount_ = 0;

    static constexpr int leastChipShown = 10;
    QLabel* chip_;
    StatusDotWidget* status_;
    QWidget* readings_;
    QGridLayout* grid_;
    std::vector<std::pair<QLabel*, QLabel*>> rowLabels_;
    std::vector<std::optional<QColor>> rowColors_;
    QLabel* measuring_;
    QWidget* connectionBlock_;
    QLabel* connectionTitle_;
    QLabel* summary_;
    QLabel* detail_;
    QLabel* error_;
    QPushButton* openDashboard_;
    QPushButton* update_;
    QComboBox* modePicker_;
    QCheckBox* openAtLogin_;
    // The widget of every PanelItem, indexed by it, in the column's order.
    std::array<QWidget*, panelItemCount> items_{};
};

}  // namespace kestrune
