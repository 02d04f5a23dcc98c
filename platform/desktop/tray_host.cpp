#include "platform/desktop/tray_host.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <optional>

#include "platform/desktop/panel/x11_panel_readers.h"
#include "platform/desktop/status_notifier_item.h"

namespace kestrune {

namespace {

// The host's row and its panel's reader, and the ink that reader calls for now.
class PanelOfHost {
public:
    // Takes `row`; a new row brings its own reader, whose changes call `changed`.
    void use(const TrayHostRow& row, const PanelFolders& folders, QObject* context,
             std::function<void()> changed) {
        if (row_ == &row) return;
        row_ = &row;
        reader_ = makePanelReader(row.panel, folders);
        QObject::connect(reader_.get(), &PanelReader::changed, context, std::move(changed));
    }
    const TrayHostRow* row() const { return row_; }
    TrayInk ink() const { return TrayInk::on(reader_ ? reader_->behind() : std::nullopt); }

private:
    const TrayHostRow* row_ = nullptr;
    std::unique_ptr<PanelReader> reader_;
};

class StatusNotifierHost : public TrayHost {
public:
    explicit StatusNotifierHost(const PanelFolders& folders)
        : item_(new StatusNotifierItem(this)), folders_(folders) {
        connect(item_, &StatusNotifierItem::activated, this, [this](QPoint point) {
            // Wayland tells a client nothing of the pointer outside its own windows.
            const bool pointerKnown = !QGuiApplication::platformName().startsWith("wayland");
            emit activated(QRect(StatusNotifierItem::clickPoint(
                                     point, pointerKnown ? std::optional(QCursor::pos()) : std::nullopt),
                                 QSize(0, 0)));
        });
        connect(item_, &StatusNotifierItem::menuChosen, this, &TrayHost::menuChosen);
        connect(item_, &StatusNotifierItem::availabilityChanged, this, [this](bool shown) {
            // Each registration may be with another watcher (a panel restarted, another desktop's).
            if (shown) {
                const TrayHostRow* before = panel_.row();
                panel_.use(trayHostRow(StatusNotifierItem::watcherProgram()), folders_, this,
                           [this] { redraw(); });
                if (panel_.row() != before) redraw();
            }
            emit availabilityChanged(shown);
        });
    }

    bool start() override { return item_->publish(); }

    void show(const TrayPicture& picture) override {
        last_ = picture;
        SniPixmaps pixmaps;
        const TrayShape rowShape = panel_.row() ? panel_.row()->shape : TrayShape::wide;
        // Beside an empty label the picture carries the number after all.
        const TrayShape shape =
            rowShape == TrayShape::besideLabel && picture.text.isEmpty() ? TrayShape::wide : rowShape;
        const TrayInk ink = panel_.ink();
        for (int height : picture.heights) pixmaps.append(SniPixmap::from(picture.draw(height, shape, ink)));
        item_->setIcon(pixmaps);
        item_->setToolTip("Kestrune", picture.toolTipText());
        item_->setLabel(picture.text, picture.guide);
    }

    void setMenu(const QList<MenuEntry>& entries) override { item_->setMenu(entries); }
    bool fallsBackToXEmbed() const override { return !panel_.row() || panel_.row()->xembedFallback; }

private:
    void redraw() {
        if (last_) show(*last_);
    }

    StatusNotifierItem* item_;
    PanelFolders folders_;
    PanelOfHost panel_;
    std::optional<TrayPicture> last_;
};

class XEmbedHost : public TrayHost {
public:
    explicit XEmbedHost(const PanelFolders& folders) : icon_(new QSystemTrayIcon(this)) {
        panel_.use(xembedHostRow(), folders, this, [] {});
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
                               ? XEmbedPanelReader::trayPresent()
                               : QSystemTrayIcon::isSystemTrayAvailable();
        emit availabilityChanged(shown);
        return true;
    }

    void show(const TrayPicture& picture) override {
        QIcon icon;
        // This tray squeezes every icon into a square; draw for that rather than be squeezed.
        const TrayInk ink = panel_.ink();
        for (int height : picture.heights)
            icon.addPixmap(QPixmap::fromImage(picture.draw(height, TrayShape::xembed, ink)));
        icon_->setIcon(icon);
        const QString tip = picture.toolTipText();
        icon_->setToolTip(tip.isEmpty() ? QStringLiteral("Kestrune") : QStringLiteral("Kestrune\n") + tip);
    }

private:
    QSystemTrayIcon* icon_;
    PanelOfHost panel_;
};

}  // namespace

std::unique_ptr<TrayHost> DesktopTrayHosts::statusNotifier() {
    if (!StatusNotifierItem::watcherPresent()) return nullptr;
    return std::make_unique<StatusNotifierHost>(folders_);
}

std::unique_ptr<TrayHost> DesktopTrayHosts::xembed() {
    return std::make_unique<XEmbedHost>(folders_);
}

}  // namespace kestrune
