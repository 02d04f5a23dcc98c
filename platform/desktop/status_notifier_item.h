#pragma once
// The tray item published over D-Bus as a StatusNotifierItem, so desktops that speak the protocol show
// our own picture at its own width and, where they support it, the label text beside it.
#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

#include "platform/desktop/dbus_menu.h"

namespace kestrune {

// One picture in the protocol's form: width, height, ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    // The image as a host on the bus reads it: ARGB32, not premultiplied, every pixel in network byte
    // order (A, R, G, B), rows top to bottom without padding.
    static SniPixmap from(const QImage& image);
};
using SniPixmaps = QList<SniPixmap>;

// The protocol's tool tip: icon name, pictures, title, body text.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip);

class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    // How long a host has, after the watcher took the item, to list it before the item counts as not
    // shown: a host may take the registration and then drop the item without an error.
    static constexpr int listingGraceMs = 3000;
    // A host that drops the item is asked again, this many registrations in all, each looked at
    // sooner than the first: GNOME's extension now and then fails its own set-up of a new item, and
    // now and then twice in a row. All of them end within 10 s of the first look.
    static constexpr int registrations = 3;
    static constexpr int relistingCheckMs = 1500;
    // How long after the item went missing from the list it is looked for once more before it counts
    // as dropped: a host may take it out and put it back under another name.
    static constexpr int relistingGraceMs = 1500;

    explicit StatusNotifierItem(QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a watcher runs on the session bus now.
    static bool watcherPresent();
    // The program that runs the watcher (its process name), empty where the bus does not say: the one
    // way the host is told.
    static QString watcherProgram();
    // A point any client on the bus sent, brought into a range no desktop reaches, so that arithmetic
    // on it (an anchor rectangle, the panel's placement) cannot overflow.
    static constexpr int peerCoordinateLimit = 1 << 24;
    static QPoint peerPoint(int x, int y);
    // Where the click that activated the item was, from the host's point and the pointer's position.
    // Hosts differ in what they send: the click point (Plasma, Xfce), nothing (0, 0), or a point on the
    // panel's edge whose other coordinate is 0 (MATE sends x 0 for an item at the right end of a top
    // panel). A coordinate of 0 takes the pointer's; without a pointer (Wayland) the host's point stands.
    static QPoint clickPoint(QPoint host, std::optional<QPoint> pointer);
    // Whether a watcher's list of items names this one: by its well-known or unique bus name, alone or
    // followed by an object path ("name/path", or "name@/path" as GNOME's extension lists an item once
    // it has looked at it), as watchers differ in what they list.
    static bool listed(const QStringList& items, const QString& serviceName, const QString& uniqueName);

    // Takes the item's bus name, exports the object and asks the watcher to register it. False when there
    // is no session bus. The watcher's answer, and later a watcher that comes or goes, arrive as
    // `availabilityChanged`.
    bool publish();
    bool published() const { return registered_; }
    QString serviceName() const { return serviceName_; }

    // Changing a value announces it to the host; setting the same value again announces nothing.
    void setIcon(const SniPixmaps& pixmaps);
    void setToolTip(const QString& title, const QString& text);
    void setLabel(const QString& label, const QString& guide);
    // The entries of the item's right-click menu; a chosen one arrives as `menuChosen`.
    void setMenu(const QList<MenuEntry>& entries) { menu_->setEntries(entries); }

    // What the adaptor reads.
    const SniPixmaps& iconPixmaps() const { return icon_; }
    SniToolTip toolTip() const;
    const QString& label() const { return label_; }
    const QString& labelGuide() const { return guide_; }

signals:
    // The host asked for the item's main action at a point on the screen (a click).
    void activated(QPoint point);
    // The item is now registered with a watcher (true) or no longer is (false).
    void availabilityChanged(bool registered);
    // The user chose the menu's entry `id`.
    void menuChosen(int id);

    // Protocol signals, relayed by the adaptor.
    void newIcon();
    void newToolTip();
    void newLabel(const QString& label, const QString& guide);

private slots:
    void itemUnregistered(const QString& item);

private:
    // `checkAfterMs`: how long the host has to list the item before it is looked for.
    void registerWithWatcher(int checkAfterMs = listingGraceMs);
    // Asks the watcher for its list; not listed in `looks` looks in a row, the item counts as dropped.
    void checkListed(int looks);
    void dropped();

    QString serviceName_;
    bool exported_ = false;
    bool registered_ = false;
    int registrations_ = 0;
    DBusMenu* menu_;
    SniPixmaps icon_;
    QString tipTitle_;
    QString tipText_;
    QString label_;
    QString guide_;
};

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::SniPixmap)
Q_DECLARE_METATYPE(kestrune::SniToolTip)
