#pragma once
// Where the tray item is shown. Two hosts exist: the StatusNotifierItem over D-Bus, which desktops with a
// watcher show at the picture's own width with the label beside it, and the XEmbed tray icon, which older
// trays show square. The tray item chooses between them through `TrayHosts`, so the choice is testable
// without a bus or a tray.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop/dbus_menu.h"
#include "platform/desktop/panel/tray_hosts_table.h"
#include "platform/desktop/panel/tray_ink.h"

namespace kestrune {

// What a host shows: the label text, the longest text the label takes in its mode (so a host can keep
// the width steady), and the picture, drawn on demand at each height in `heights` in a shape and ink;
// and a line that says what the temperature is, for the tool tip (empty: the label says it all).
struct TrayPicture {
    QString text;
    QString guide;
    std::vector<int> heights;
    std::function<QImage(int height, TrayShape shape, const TrayInk& ink)> draw;
    QString detail{};

    // The tool tip's text under the program's name: the label, then the detail on a line of its own.
    QString toolTipText() const { return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail; }
};

class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts showing the item. False when this host cannot show it at all; otherwise the outcome, now
    // or later, arrives as `availabilityChanged`.
    virtual bool start() = 0;
    // Shows `picture` from now on; a host keeps it until the next one.
    virtual void show(const TrayPicture& picture) = 0;
    // The right-click menu's entries, where the host shows one; a chosen one arrives as `menuChosen`.
    virtual void setMenu(const QList<MenuEntry>&) {}
    // Whether, when this host stops showing the item, the desktop's XEmbed tray may show it instead.
    virtual bool fallsBackToXEmbed() const { return true; }

signals:
    // The user clicked the item; `anchor` is its rectangle on the screen, or an empty one at the point.
    void activated(QRect anchor);
    // The desktop shows the item now (true) or no longer does (false).
    void availabilityChanged(bool shown);
    // The user chose the menu's entry `id`.
    void menuChosen(int id);
};

class TrayHosts {
public:
    virtual ~TrayHosts() = default;
    // The StatusNotifierItem when a watcher runs on the session bus now; none otherwise.
    virtual std::unique_ptr<TrayHost> statusNotifier() = 0;
    // The XEmbed tray icon; it is always made, and docks itself when a tray appears later.
    virtual std::unique_ptr<TrayHost> xembed() = 0;
};

// The hosts of this desktop session, each drawing in the ink its panel's reader calls for.
class DesktopTrayHosts : public TrayHosts {
public:
    explicit DesktopTrayHosts(PanelFolders folders = PanelFolders::fromEnvironment())
        : folders_(std::move(folders)) {}
    std::unique_ptr<TrayHost> statusNotifier() override;
    std::unique_ptr<TrayHost> xembed() override;

private:
    PanelFolders folders_;
};

}  // namespace kestrune
