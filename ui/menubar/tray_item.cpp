#include "ui/menubar/tray_item.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"
#include "platform/ui/change_bridge.h"
#include "platform/ui/desktop_color_scheme.h"
#include "platform/ui/stored_setting.h"
#include "platform/ui/text_role.h"
#include "platform/ui/xembed_tray_colors.h"
#include "ui/menubar/status_notifier_item.h"
#include "ui/menubar/tray_icon_image.h"

namespace kestrune {

TrayItem::TrayItem(SensorStore& store, ConnectionMonitor& connection, UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      store_(store),
      connection_(connection),
      mode_(new StoredSetting(defaults, MenuBarModes::key, MenuBarModes::rawValue(MenuBarModes::defaultMode),
                              this)),
      bridge_(new ChangeBridge(this)) {
    bridge_->watch(store_);
    bridge_->watch(connection_);
    connect(bridge_, &ChangeBridge::changed, this, &TrayItem::refresh);
    connect(mode_, &StoredSetting::changed, this, &TrayItem::refresh);
    refresh();
}

TrayItem::~TrayItem() = default;

MenuBarLabel TrayItem::readLabel() const {
    const MenuBarMode mode = MenuBarModes::fromStored(mode_->value());
    // Only what the mode shows is read.
    std::optional<double> cpu, median;
    if (mode != MenuBarMode::icon) cpu = store_.current().cpu;
    if (mode == MenuBarMode::both && connection_.reading()) median = connection_.reading()->stats.medianMs;
    return MenuBarLabel::make(mode, cpu, median);
}

void TrayItem::refresh() {
    MenuBarLabel next = readLabel();
    // A sample that leaves the label as it was costs the tray nothing.
    if (drawn_ && next == label_) return;
    label_ = std::move(next);
    drawn_ = true;
    ++redraws_;
    publish();
}

QString TrayItem::labelGuide(MenuBarMode mode) {
    return QString::fromStdString(MenuBarLabel::make(mode, 188.0, 888.0).text());
}

TrayForeground TrayItem::foreground(bool xembed) const {
    // The application's palette says nothing about the panel, so it is not asked.
    return TrayForeground::choose(xembed ? XEmbedTrayColors::foreground() : std::nullopt,
                                  colorScheme_ ? colorScheme_->scheme() : std::nullopt);
}

QImage TrayItem::image(int height, bool square) const {
    const TrayForeground colors = foreground(square);
    const QString digits = QString::fromStdString(label_.temperature);
    const QFont font = monospacedDigits(roleFont(TextRole::body));
    const QImage picture = square ? TrayIconImage::renderSquare(height, digits, colors.fill, font)
                                  : TrayIconImage::render(height, digits, colors.fill, font);
    if (!colors.outline) return picture;
    return TrayIconImage::outlined(picture, *colors.outline, TrayForeground::outlineWidth(height));
}

void TrayItem::publish() {
    if (!notifierItem_ && !trayIcon_) return;
    const QString text = QString::fromStdString(label_.text());
    if (notifierItem_) {
        SniPixmaps pixmaps;
        for (int height : TrayIconImage::heights) {
            const QImage picture = image(height);
            pixmaps.append({picture.width(), picture.height(), TrayIconImage::networkOrderArgb(picture)});
        }
        notifierItem_->setIcon(pixmaps);
        notifierItem_->setToolTip("Kestrune", text);
        notifierItem_->setLabel(text, labelGuide(label_.mode));
    }
    if (trayIcon_) {
        QIcon icon;
        // This tray squeezes every icon into a square; draw for that rather than be squeezed.
        for (int height : TrayIconImage::heights) icon.addPixmap(QPixmap::fromImage(image(height, true)));
        trayIcon_->setIcon(icon);
        trayIcon_->setToolTip(text.isEmpty() ? QStringLiteral("Kestrune")
                                             : QStringLiteral("Kestrune\n") + text);
    }
}

void TrayItem::start() {
    colorScheme_ = new DesktopColorScheme(this);
    connect(colorScheme_, &DesktopColorScheme::changed, this, &TrayItem::publish);
    if (StatusNotifierItem::watcherPresent()) {
        notifierItem_ = new StatusNotifierItem(this);
        connect(notifierItem_, &StatusNotifierItem::activated, this, [this](QPoint point) {
            // Some hosts send no position; the pointer is where the click was.
            if (point.isNull()) point = QCursor::pos();
            emit activated(QRect(point, QSize(0, 0)));
        });
        connect(notifierItem_, &StatusNotifierItem::availabilityChanged, this, [this](bool registered) {
            if (registered) {
                delete trayIcon_;
                trayIcon_ = nullptr;
                setKind(Kind::statusNotifier);
            } else {
                useXEmbedOrNothing();
            }
        });
        publish();
        if (notifierItem_->publish()) return;
    }
    useXEmbedOrNothing();
}

void TrayItem::useXEmbedOrNothing() {
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(this);
        connect(trayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
                    const QRect geometry = trayIcon_->geometry();
                    emit activated(geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(0, 0)));
                });
        publish();
    }
    // Qt keeps the icon and docks it when a tray appears later.
    trayIcon_->show();
    setKind(QSystemTrayIcon::isSystemTrayAvailable() ? Kind::xembed : Kind::none);
}

void TrayItem::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    // A tray that has docked the icon may have told its colours only now.
    if (kind == Kind::xembed) publish();
    emit kindChanged(kind);
}

}  // namespace kestrune
