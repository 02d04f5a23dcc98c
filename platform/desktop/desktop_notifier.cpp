/*
 * Sends each alert over D-Bus without waiting for an answer, to the notification service or to the
 * sandbox portal as the route given at construction says. Both ways build a message, send it with
 * the same timeout and leave the reply to a watcher, whose callback counts it on return to the
 * event loop. The service hands out ids, so that way also stores the id from each reply and sends
 * it back with the next alert for the same condition. The portal takes the condition itself as the
 * id and needs no such record.
 */
#include "platform/desktop/desktop_notifier.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPainter>
#include <QVariantMap>

#include "platform/ui/colors.h"
#include "platform/ui/symbol.h"

namespace kestrune {

namespace {

// The "image-data" hint's structure: width, height, row stride, alpha, bits per sample, channels, RGBA
// bytes.
struct ImageData {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ImageData& data) {
    // The fixed byte order R, G, B, A and the straight alpha match the 8 bits and 4 channels
    // written below, whatever format and machine the picture comes from. A picture 64 wide gives a
    // stride of 256.
    const QImage rgba = data.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs operators for both directions, so this one must exist although it
// reads nothing.
const QDBusArgument& operator>>(const QDBusArgument& argument, ImageData&) {
    return argument;  // only ever sent
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

}  // namespace kestrune

// Has to stand outside the namespace and ahead of the first QVariant::fromValue that holds an
// ImageData.
Q_DECLARE_METATYPE(kestrune::ImageData)

namespace kestrune {

DesktopNotifier::DesktopNotifier(QDBusConnection bus, Route route, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), route_(route) {
    // Without this registration QtDBus has no way to write an ImageData held in a variant, and the
    // hints could not be sent.
    qDBusRegisterMetaType<ImageData>();
}

DesktopNotifier::Route DesktopNotifier::routeFor(const std::filesystem::path& root) {
    std::error_code error;
    // The overload with an error code does not throw; a marker that cannot be checked counts as
    // absent and selects the service.
    return std::filesystem::exists(root / ".flatpak-info", error) ? Route::portal : Route::notifications;
}

QImage DesktopNotifier::picture() {
    constexpr int side = 64;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white thermometer on a tile of the hot colour reads on any theme's notification background.
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(Palette::hot));
    painter.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), 12, 12);
    Symbol::draw(painter, "thermometer.medium", QRectF(8, 8, side - 16, side - 16), Qt::white);
    painter.end();
    return image;
}

void DesktopNotifier::notify(const Alert& alert) {
    // An alert dropped here is not a call, so neither counter moves.
    if (!bus_.isConnected()) return;
    if (route_ == Route::portal)
        notifyPortal(alert);
    else
        notifyService(alert);
}

void DesktopNotifier::notifyService(const Alert& alert) {
    auto call = QDBusMessage::createMethodCall(service, path, service, "Notify");
    QVariantMap hints;
    // The specification types this hint as a byte, hence uchar: a plain int would travel as
    // another D-Bus type. 2 is critical, 1 is normal.
    hints["urgency"] = QVariant::fromValue<uchar>(alert.urgent ? 2 : 1);
    hints["desktop-entry"] = QString(iconName);
    hints["category"] = QString(AlertKindInfo::of(alert.kind).category);
    hints["image-data"] = QVariant::fromValue(ImageData{picture()});
    const auto found = shown_.find(alert.condition);
    // 0 asks the service for a new notification; any other id names the one to replace.
    const uint replaces = found == shown_.end() ? 0u : found->second;
    // Order and types follow the signature of Notify, so the id must stay unsigned and the timeout
    // signed. The empty list means no action buttons, and -1 leaves the expiry to the service.
    call << QString(appName) << replaces << QString(iconName) << qs(alert.summary) << qs(alert.body)
         << QStringList() << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, condition = alert.condition](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                ++answered_;
                // A failed call leaves the id stored earlier in place, so the next alert still
                // tries to replace that notification.
                if (reply.isError()) {
                    ++failures_;
                    return;
                }
                shown_[condition] = reply.value();
            });
}

void DesktopNotifier::notifyPortal(const Alert& alert) {
    // The portal replaces a notification by the id the application gives it.
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "AddNotification");
    QVariantMap notification;
    notification["title"] = qs(alert.summary);
    notification["body"] = qs(alert.body);
    notification["priority"] = QString(alert.urgent ? "urgent" : "normal");
    call << qs(alert.condition) << notification;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        ++answered_;
        if (w->isError()) ++failures_;
        w->deleteLater();
    });
}

}  // namespace kestrune
