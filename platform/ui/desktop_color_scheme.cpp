#include "platform/ui/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileSystemWatcher>
#include <string>

#include "platform/files/file_reader.h"

#include "platform/ui/x11_properties.h"
#include "platform/ui/xfce_panel_scheme.h"

namespace kestrune {

namespace {

// The GTK theme an XSETTINGS manager (MATE's, Xfce's, LXDE's settings daemon) gives the screen's GTK
// programs, the panel among them; none without an X11 display or a manager.
std::optional<QString> xsettingsThemeName() {
    xcb_connection_t* connection = x11::connection();
    if (!connection) return std::nullopt;
    const xcb_window_t manager = x11::selectionOwner(connection, x11::screenSelection("_XSETTINGS_S"));
    if (manager == XCB_WINDOW_NONE) return std::nullopt;
    const xcb_atom_t type = x11::atom(connection, "_XSETTINGS_SETTINGS");
    if (type == XCB_ATOM_NONE) return std::nullopt;
    // The property's type is its own name. A manager's settings are a few kilobytes; more is not read.
    const auto settings = x11::property(connection, manager, type, type, 64 * 1024);
    if (!settings || settings->format != 8) return std::nullopt;
    return panel_themes::xsettingsString(settings->data, "Net/ThemeName");
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(QObject* parent)
    : DesktopColorScheme(QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")),
                         panel_themes::Folders::fromEnvironment(), parent) {}

DesktopColorScheme::DesktopColorScheme(const QString& currentDesktop, const panel_themes::Folders& folders,
                                       QObject* parent)
    : QObject(parent), desktop_(panel_themes::desktopFrom(currentDesktop)), folders_(folders) {
    xfcePanel_ = new XfcePanelScheme(this);
    connect(xfcePanel_, &XfcePanelScheme::changed, this, &DesktopColorScheme::changed);
    if (desktop_ == panel_themes::Desktop::lxqt || desktop_ == panel_themes::Desktop::plasma) {
        // Both desktops replace a settings file whole when it changes, which changes its folder.
        themeFiles_ = new QFileSystemWatcher(this);
        if (!folders_.configHome.isEmpty() && QDir(folders_.configHome).exists())
            themeFiles_->addPath(folders_.configHome);
        connect(themeFiles_, &QFileSystemWatcher::directoryChanged, this,
                &DesktopColorScheme::readPanelTheme);
        readPanelTheme();
    }
    askPortal();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
        auto* watcher =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DesktopColorScheme::askTrayHost);
        askTrayHost();
    }
}

void DesktopColorScheme::askTrayHost() {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetConnectionUnixProcessID");
    call << QStringLiteral("org.kde.StatusNotifierWatcher");
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        std::optional<QColor> box;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto program =
                files::readText("/proc/" + std::to_string(reply.arguments().first().toUInt()) + "/comm");
            if (program == "waybar") box = panel_themes::waybarColor(folders_);
        }
        if (box == trayBox_) return;
        trayBox_ = box;
        emit changed();
    });
}

void DesktopColorScheme::readPanelTheme() {
    const auto next = desktop_ == panel_themes::Desktop::lxqt ? panel_themes::lxqtScheme(folders_)
                                                              : panel_themes::plasmaScheme(folders_);
    // LXQt's own folder, now or once it is made.
    const QString lxqt = folders_.configHome + QStringLiteral("/lxqt");
    if (desktop_ == panel_themes::Desktop::lxqt && !folders_.configHome.isEmpty() &&
        !themeFiles_->directories().contains(lxqt) && QDir(lxqt).exists())
        themeFiles_->addPath(lxqt);
    if (next == panelTheme_) return;
    panelTheme_ = next;
    emit changed();
}

void DesktopColorScheme::askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Matched on the portal's path and interface from any sender: the portal may start, or start again,
    // under a new unique name after this connection is made.
    if (!bus.connect(QString(), path, interface, "SettingChanged", this,
                     SLOT(onSettingChanged(QDBusMessage)))) {
        qWarning("kestrune: cannot follow the desktop's colour scheme");
    }
    auto call = QDBusMessage::createMethodCall(service, path, interface, "Read");
    call << QString(appearance) << QString(key);
    // A portal that is installed but not running is started by the bus; that must not hold up the tray.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            set(fromPortal(reply.arguments().first()));
        }
    });
}

std::optional<ColorScheme> DesktopColorScheme::scheme() const {
    if (trayBox_) return panel_themes::schemeOf(*trayBox_);
    if (auto panel = xfcePanel_ ? xfcePanel_->scheme() : std::nullopt) return panel;
    if (panelTheme_) return panelTheme_;
    if (scheme_ == ColorScheme::dark || scheme_ == ColorScheme::light) return scheme_;
    // Asked at each drawing, as the tray's own colours are: a theme changed in the settings shows with
    // the next reading.
    if (desktop_ == panel_themes::Desktop::gtkPanel)
        if (const auto theme = xsettingsThemeName(); theme && !theme->isEmpty())
            return panel_themes::gtkThemeScheme(*theme);
    return scheme_;
}

std::optional<ColorScheme> DesktopColorScheme::fromPortal(const QVariant& value) {
    // Older portals answer `Read` with the value wrapped in one more variant than newer ones do.
    QVariant inner = value;
    for (int depth = 0; depth < 3 && inner.canConvert<QDBusVariant>() &&
                        inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        inner = inner.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint raw = inner.toUInt(&ok);
    if (!ok || raw > 2) return std::nullopt;
    return static_cast<ColorScheme>(raw);
}

void DesktopColorScheme::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3 || arguments[0].toString() != appearance || arguments[1].toString() != key)
        return;
    set(fromPortal(arguments[2]));
}

void DesktopColorScheme::set(std::optional<ColorScheme> scheme) {
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit changed();
}

}  // namespace kestrune
