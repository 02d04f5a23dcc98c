#include "platform/ui/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/ui/xfce_panel_scheme.h"

namespace kestrune {

DesktopColorScheme::DesktopColorScheme(QObject* parent) : QObject(parent) {
    xfcePanel_ = new XfcePanelScheme(this);
    connect(xfcePanel_, &XfcePanelScheme::changed, this, &DesktopColorScheme::changed);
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
    if (auto panel = xfcePanel_ ? xfcePanel_->scheme() : std::nullopt) return panel;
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
