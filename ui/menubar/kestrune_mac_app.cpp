#include "ui/menubar/kestrune_mac_app.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include "core/ports/system_info.h"
#include "platform/desktop/launcher.h"
#include "platform/ui/translations.h"
#include "platform/ui/view_context.h"
#include "platform/ui/x11_properties.h"
#include "ui/dashboard/dashboard_model.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/menubar/menu_panel.h"
#include "ui/menubar/panel_placement.h"
#include "ui/menubar/settings_window.h"
#include "ui/menubar/tray_item.h"
#include "ui/menubar/tray_reading.h"

namespace kestrune {

namespace {

// The dashboard window: closing it only hides it, so reopening raises the same window and the tray
// keeps running.
std::unique_ptr<DashboardView> makeDashboardWindow(SensorStore& store, ConnectionMonitor& connection,
                                                   SystemInfo& systemInfo, ViewContext& views,
                                                   HistoryAccess history) {
    auto window = std::make_unique<DashboardView>(store, connection, systemInfo, views, history);
    window->setObjectName(KestruneMacApp::dashboardObjectName);
    window->setWindowTitle(QString::fromStdString(DashboardModel::windowTitle(systemInfo.machineName())));
    window->setMinimumSize(KestruneMacApp::dashboardMinWidth, KestruneMacApp::dashboardMinHeight);
    return window;
}

}  // namespace

KestruneMacApp::KestruneMacApp(Environment environment, QObject* parent)
    : QObject(parent),
      env_(std::move(environment)),
      store_(env_.store),
      connection_(env_.connection),
      panel_(std::make_unique<MenuPanel>(store_, connection_, env_.views, env_.loginItem, env_.sourceDir)),
      tray_(std::make_unique<TrayItem>(store_, connection_, env_.views, env_.trayHosts)),
      unit_(new StoredSetting(env_.views.settings, TemperatureUnits::key,
                              TemperatureUnits::rawValue(TemperatureUnits::defaultUnit), this)) {
    auto showUnit = [this] { env_.views.unit.set(TemperatureUnits::fromStored(unit_->value())); };
    connect(unit_, &StoredSetting::changed, this, showUnit);
    showUnit();
    // And the thresholds every view colours by, as the settings window sets them.
    auto showHeat = [this] { env_.views.unit.set(StoredHeatScale::read(env_.views.settings.defaults())); };
    for (const char* key : StoredHeatScale::keys())
        connect(new StoredSetting(env_.views.settings, key, {}, this), &StoredSetting::changed, this,
                showHeat);
    showHeat();
    connect(panel_.get(), &MenuPanel::settingsRequested, this, [this] {
        openSettings();
        if (!panelIsWindow_) panel_->hide();
    });
    connect(panel_.get(), &MenuPanel::launchAtLoginChanged, this, [this] {
        if (settings_) settings_->readLaunchAtLogin();
    });
    panel_->installEventFilter(this);
    connect(panel_.get(), &MenuPanel::openDashboardRequested, this, [this] {
        openDashboard();
        if (!panelIsWindow_) panel_->hide();
    });
    connect(panel_.get(), &MenuPanel::updateRequested, this, &KestruneMacApp::openUpdateScript);
    connect(panel_.get(), &MenuPanel::quitRequested, this, &KestruneMacApp::quitRequested);
    connect(tray_.get(), &TrayItem::activated, this, &KestruneMacApp::showPanel);
    connect(tray_.get(), &TrayItem::menuChosen, this, [this](TrayItem::MenuAction action) {
        if (action == TrayItem::MenuAction::openDashboard) openDashboard();
        if (action == TrayItem::MenuAction::settings) openSettings();
        if (action == TrayItem::MenuAction::quit) emit quitRequested();
    });
    connect(tray_.get(), &TrayItem::kindChanged, this, [this](TrayItem::Kind kind) {
        if (kind == TrayItem::Kind::none) {
            showPanelAsWindow();
        } else if (panelIsWindow_) {
            // A tray came: the panel becomes the drop-down again.
            panelIsWindow_ = false;
            QGuiApplication::setQuitOnLastWindowClosed(false);
            panel_->hide();
        }
    });
}

KestruneMacApp::~KestruneMacApp() {
    // Windows closing as they go are no news to anyone.
    for (QObject* window : {static_cast<QObject*>(panel_.get()), static_cast<QObject*>(dashboard_.get())})
        if (window) window->removeEventFilter(this);
}

bool KestruneMacApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        // While the drop-down or the dashboard is open it shows every sample as it comes; while
        // neither is, the store may hold back a sample that changes nothing the tray shows.
        auto open = [&](QWidget* window) {
            return window && (window == watched ? event->type() == QEvent::Show : window->isVisible());
        };
        const bool watching = open(panel_.get()) || open(dashboard_.get());
        if (watching != windowsWatching_) {
            windowsWatching_ = watching;
            store_.heed("windows", watching ? SensorStore::Heed(
                                                  [](const SensorState&, const SensorState&) { return true; })
                                            : SensorStore::Heed());
        }
    }
    if (watched != panel_.get()) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Hide) panelClosed_.start();
    // A drop-down whose contents grew after it was placed (a row that appeared, a font the host's
    // style chose) would run past the work area or over the item: it is placed again at its new size.
    if (event->type() == QEvent::Resize && panel_->isVisible() && panel_->windowType() == Qt::Popup)
        panel_->move(PanelPlacement::origin(panelAnchor_, panel_->size(), panelArea_));
    // The drop-down shown as a window (on Wayland) closes the way the popup does elsewhere.
    const bool dropDownWindow = !panelIsWindow_ && panel_->windowType() != Qt::Popup && panel_->isVisible();
    if (dropDownWindow && event->type() == QEvent::WindowDeactivate) panel_->hide();
    if (dropDownWindow && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        panel_->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KestruneMacApp::start() {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    tray_->start();
}

QSize KestruneMacApp::dashboardMinimum(const QRect& available) {
    return {std::clamp(available.width(), 1, dashboardMinWidth),
            std::clamp(available.height(), 1, dashboardMinHeight)};
}

QRect KestruneMacApp::dashboardFrame(const QRect& available) {
    const QSize size(std::clamp(available.width(), 1, dashboardWidth),
                     std::clamp(available.height(), 1, dashboardHeight));
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(available.center());
    // Centring an odd leftover can put the frame one pixel out; the header must be on the screen.
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    return frame;
}

void KestruneMacApp::openDashboard() {
    const bool first = !dashboard_;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (first) {
        auto view = makeDashboardWindow(store_, connection_, env_.systemInfo, env_.views, history_);
        connect(view.get(), &DashboardView::showInMenuBarRequested, this, &KestruneMacApp::showInMenuBar);
        connect(view.get(), &DashboardView::settingsRequested, this, &KestruneMacApp::openSettings);
        connect(view.get(), &DashboardView::quitRequested, this, &KestruneMacApp::quitRequested);
        dashboard_ = std::move(view);
        dashboard_->installEventFilter(this);
        dashboard_->resize(dashboardWidth, dashboardHeight);
        if (screen) {
            // On a small screen the window takes what there is and its column scrolls.
            const QRect area = screen->availableGeometry();
            const QRect frame = dashboardFrame(area);
            dashboard_->setMinimumSize(dashboardMinimum(area));
            dashboard_->resize(frame.size());
            dashboard_->move(frame.topLeft());
        }
    }
    dashboard_->show();
    if (first && screen) {
        // The frame is known once the window is shown; the whole of it, title bar included, fits.
        const QRect area = screen->availableGeometry();
        const QSize decoration = dashboard_->frameGeometry().size() - dashboard_->geometry().size();
        if (!area.contains(dashboard_->frameGeometry())) {
            const QRect frame =
                dashboardFrame(area.adjusted(0, 0, -decoration.width(), -decoration.height()));
            dashboard_->setMinimumSize(dashboard_->minimumSize().boundedTo(frame.size()));
            dashboard_->resize(frame.size());
            dashboard_->move(frame.topLeft());
        }
    }
    dashboard_->setWindowState(dashboard_->windowState() & ~Qt::WindowMinimized);
    dashboard_->raise();
    dashboard_->activateWindow();
}

void KestruneMacApp::showInMenuBar(const std::string& key) {
    // The key first, so the label never shows the chosen mode with the sensor chosen before.
    StoredSetting(env_.views.settings, TrayReadings::sensorKey, {}).setValue(key);
    StoredSetting(env_.views.settings, TrayReadings::key,
                  TrayReadings::rawValue(TrayReadings::defaultReading))
        .setValue(TrayReadings::rawValue(TrayReading::sensor));
}

void KestruneMacApp::openSettings() {
    if (!settings_) {
        settings_ =
            std::make_unique<SettingsWindow>(env_.views, env_.loginItem, [this](const std::string& key) {
                for (const Sensor& sensor : store_.sensors())
                    if (sensor.key == key) return sensor.label(windowWording());
                return key;
            });
        connect(settings_.get(), &SettingsWindow::launchAtLoginChanged, panel_.get(),
                &MenuPanel::readLaunchAtLogin);
    }
    settings_->show();
    settings_->setWindowState(settings_->windowState() & ~Qt::WindowMinimized);
    settings_->raise();
    settings_->activateWindow();
}

void KestruneMacApp::showPanel(const QRect& anchor) {
    if (panelIsWindow_) {
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        return;
    }
    if (panel_->isVisible()) {
        // A second click on the item closes the panel, as a menu would.
        panel_->hide();
        return;
    }
    if (panelClosed_.isValid() && panelClosed_.elapsed() < 300) return;
    if (QGuiApplication::platformName().startsWith("wayland")) {
        // A Wayland client can neither place a window nor open a popup without a window of its own to
        // hang it from; the panel becomes a small window the compositor places, which closes like a
        // drop-down: on Escape, when another window takes the focus, or on the next click on the item.
        panel_->setWindowFlags(Qt::Window);
        panel_->adjustSize();
        panel_->show();
        panel_->raise();
        panel_->activateWindow();
        return;
    }
    panel_->setWindowFlags(Qt::Popup);
    panel_->adjustSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    panelArea_ = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    panelAnchor_ = PanelPlacement::acrossBar(anchor, x11::topLevelAt(x11::connection(), anchor.topLeft()),
                                             screen ? screen->geometry() : panelArea_);
    panel_->move(PanelPlacement::origin(panelAnchor_, panel_->size(), panelArea_));
    panel_->show();
    panel_->activateWindow();
}

void KestruneMacApp::showPanelAsWindow() {
    panelIsWindow_ = true;
    panel_->hide();
    panel_->setWindowFlags(Qt::Window);
    // With no tray the panel is the program's window: closing the last window ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    panel_->show();
    panel_->raise();
}

void KestruneMacApp::openUpdateScript(const QString& script) {
    if (!panelIsWindow_) panel_->hide();
    if (env_.launcher.openInTerminal(script.toStdString())) return;
    QMessageBox::information(nullptr, "Kestrune",
                             tr("No terminal application could be started to run the update. "
                                "Run it from a terminal yourself:\n%1")
                                 .arg(script));
}

}  // namespace kestrune
