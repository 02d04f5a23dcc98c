#pragma once
// The application: hands the one sensor store and the one connection monitor (the back end's) to
// every view: the tray item with its label, the drop-down panel and the dashboard window.
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <memory>
#include <optional>
#include <string>

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"
#include "ui/dashboard/history_access.h"

class QWidget;

namespace kestrune {

class Launcher;
class LoginItem;
class MenuPanel;
class SettingsWindow;
class StoredSetting;
class SystemInfo;
class TrayHosts;
class TrayItem;
struct ViewContext;

class KestruneMacApp : public QObject {
    Q_OBJECT
public:
    struct Environment {
        SensorStore& store;
        ConnectionMonitor& connection;
        SystemInfo& systemInfo;
        ViewContext& views;
        LoginItem& loginItem;
        Launcher& launcher;  // opens the update script in a terminal window
        TrayHosts& trayHosts;
        std::optional<std::string> sourceDir;  // the checkout holding update.sh
    };

    // The window's object name, by which tests and accessibility tools find it.
    static constexpr const char* dashboardObjectName = "dashboard";
    static constexpr int dashboardWidth = 1000, dashboardHeight = 880;
    static constexpr int dashboardMinWidth = 760, dashboardMinHeight = 600;

    // Where the dashboard opens on a screen whose available area is `available`: its usual size, or
    // what the screen has, centred and wholly within the area; and its minimum size there.
    static QRect dashboardFrame(const QRect& available);
    static QSize dashboardMinimum(const QRect& available);

    // The environment's references must outlive the application.
    explicit KestruneMacApp(Environment environment, QObject* parent = nullptr);
    ~KestruneMacApp() override;

    // What the dashboard reads of the long history; set before the dashboard is first opened.
    void setHistory(HistoryAccess history) { history_ = history; }

    // Puts the item in the tray (or, without a tray, the panel on the screen).
    void start();

    SensorStore& store() { return store_; }
    ConnectionMonitor& connection() { return connection_; }
    TrayItem& tray() { return *tray_; }
    MenuPanel& panel() { return *panel_; }
    // The dashboard window, once it has been opened.
    QWidget* dashboard() const { return dashboard_.get(); }

    // Opens the dashboard window; opening it again raises the same window.
    void openDashboard();
    // Opens the settings window, or raises it.
    void openSettings();
    // The settings window, once it has been opened.
    SettingsWindow* settingsWindow() const { return settings_.get(); }
    // Shows the panel under the tray item (or at the click point).
    void showPanel(const QRect& anchor);
    // Opens the update script in a terminal window.
    void openUpdateScript(const QString& script);
    // The tray label shows this one sensor from now on (stored, so the settings window shows it too).
    void showInMenuBar(const std::string& key);

signals:
    // The user asked to quit; the caller ends the event loop.
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanelAsWindow();

    Environment env_;
    HistoryAccess history_;
    SensorStore& store_;
    ConnectionMonitor& connection_;
    std::unique_ptr<MenuPanel> panel_;
    std::unique_ptr<QWidget> dashboard_;
    std::unique_ptr<SettingsWindow> settings_;
    std::unique_ptr<TrayItem> tray_;
    StoredSetting* unit_;  // keeps every view's unit bound to the stored one
    bool panelIsWindow_ = false;
    bool windowsWatching_ = false;  // the drop-down or the dashboard is open
    // Where the drop-down opened from (the item's rectangle or the click point) and the work area it
    // must stay in: kept so that a panel that grows after it was placed is placed again.
    QRect panelAnchor_;
    QRect panelArea_;
    // When the drop-down last closed. A click on the tray item closes it (a click outside a drop-down)
    // and then asks for it again; that second request is the same click and must not reopen it.
    QElapsedTimer panelClosed_;
};

}  // namespace kestrune
