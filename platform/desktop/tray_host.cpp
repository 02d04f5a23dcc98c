#include "platform/desktop/tray_host.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <optional>

#include "platform/desktop/status_notifier_item.h"
#include "platform/ui/xembed_tray_colors.h"

namespace kestrune {

namespace {

class StatusNotifierHost : public TrayHost {
public:
    StatusNotifierHost() : item_(new StatusNotifierItem(this)) {
        connect(item_, &StatusNotifierItem::activated, this, [this](QPoint point) {
            // Wayland tells a client nothing of the pointer outside its own windows.
            const bool pointerKnown = !QGuiApplication::platformName().startsWith("wayland");
            emit activated(QRect(StatusNotifierItem::clickPoint(
                                     point, pointerKnown ? std::optional(QCursor::pos()) : std::nullopt),
                                 QSize(0, 0)));
        });
        connect(item_, &StatusNotifierItem::availabilityChanged, this, [this](bool shown) {
            // Each registration may be with another watcher (a panel restarted, another desktop's).
            if (shown) {
                const QString watcher = StatusNotifierItem::watcherProgram();
                const TrayShape shape = StatusNotifierItem::squaresPictures(watcher) ? TrayShape::square
                                        : StatusNotifierItem::showsLabel(watcher)    ? TrayShape::besideLabel
                                                                                     : TrayShape::wide;
                if (shape != shape_) {
                    shape_ = shape;
                    if (last_) show(*last_);
                }
            }
            emit availabilityChanged(shown);
        });
    }

    bool start() override { return item_->publish(); }

    void show(const TrayPicture& picture) override {
        last_ = picture;
        SniPixmaps pixmaps;
        // Beside an empty label the picture carries the number after all.
        const TrayShape shape =
            shape_ == TrayShape::besideLabel && picture.text.isEmpty() ? TrayShape::wide : shape_;
        for (int height : picture.heights) pixmaps.append(SniPixmap::from(picture.draw(height, shape)));
        item_->setIcon(pixmaps);
        item_->setToolTip("Kestrune", picture.toolTipText());
        item_->setLabel(picture.text, picture.guide);
    }

private:
    StatusNotifierItem* item_;
    TrayShape shape_ = TrayShape::wide;
    std::optional<TrayPicture> last_;
};

class XEmbedHost : public TrayHost {
public:
    XEmbedHost() : icon_(new QSystemTrayIcon(this)) {
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
            const QRect geometry = icon_->geometry();
            emit activated(geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(0, 0)));
        });
    }

    bool start() override {
        // Qt keeps the icon and docks it when a tray appears later.
        icon_->show();
        // On X11 only a tray that holds the tray selection docks the icon. Qt also counts a
        // StatusNotifierItem host as a tray, but this host is the fallback for one that did not show
        // the item, and counting it again would leave the item shown nowhere.
        const bool shown = QGuiApplication::platformName() == QLatin1String("xcb")
                               ? XEmbedTrayColors::trayPresent()
                               : QSystemTrayIcon::isSystemTrayAvailable();
        emit availabilityChanged(shown);
        return true;
    }

    void show(const TrayPicture& picture) override {
        QIcon icon;
        // This tray squeezes every icon into a square; draw for that rather than be squeezed.
        for (int height : picture.heights)
            icon.addPixmap(QPixmap::fromImage(picture.draw(height, TrayShape::xembed)));
        icon_->setIcon(icon);
        const QString tip = picture.toolTipText();
        icon_->setToolTip(tip.isEmpty() ? QStringLiteral("Kestrune") : QStringLiteral("Kestrune\n") + tip);
    }

private:
    QSystemTrayIcon* icon_;
};

}  // namespace

std::unique_ptr<TrayHost> DesktopTrayHosts::statusNotifier() {
    if (!StatusNotifierItem::watcherPresent()) return nullptr;
    return std::make_unique<StatusNotifierHost>();
}

std::unique_ptr<TrayHost> DesktopTrayHosts::xembed() {
    return std::make_unique<XEmbedHost>();
}

}  // namespace kestrune
