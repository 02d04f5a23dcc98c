/*
 * Publishes a tray item on the session bus and keeps checking whether the desktop shows it.
 * publish() exports the item and its menu and registers with the watcher; an accepted registration
 * starts timed looks at the watcher's list, and an item missing from it is registered again or, in
 * the end, reported through availabilityChanged. The setters store a value and then signal; the
 * adaptor relays the signal, and the host reads the value back through the adaptor's properties.
 * Replies and timers arrive through the event loop and share registered_ and registrations_.
 */
#include "platform/desktop/status_notifier_item.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <cstdio>

namespace kestrune {

SniPixmap SniPixmap::from(const QImage& image) {
    // Conversion also undoes premultiplied alpha and gives 32 bits a pixel, which the quint32 row
    // access below relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    SniPixmap pixmap{argb.width(), argb.height(), {}};
    // Widened before multiplying, so the byte count is not computed in int.
    pixmap.bytes.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // Writes the pixel's value in big-endian order whatever the machine's own: 0x80FF0000
        // becomes the bytes 80 FF 00 00.
        for (int x = 0; x < argb.width(); ++x, out += 4) qToBigEndian<quint32>(row[x], out);
    }
    return pixmap;
}

// The order and types of the fields are the wire format, (iiay). The reading operator must take
// them in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

// Marshals as (sa(iiay)ss), so it depends on SniPixmap's operators and on its list type being
// registered too.
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

namespace {

// The object the host talks to. Properties are read on demand, so the host always sees the item's
// current values; the item's change signals are relayed as the protocol's.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(kestrune::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(kestrune::SniPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(kestrune::SniPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    // KDE's addition, where named icons are looked for; LXQt's panel asks for it and logs its absence.
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(kestrune::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    // The adaptor is a child of the item: that is how ExportAdaptors finds it, and the item
    // deletes it, so item_ cannot outlive its target. The signals are connected by hand because
    // the item's names differ in case from the protocol's.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        setAutoRelaySignals(false);
        connect(item, &StatusNotifierItem::newIcon, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::newToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
        connect(item, &StatusNotifierItem::newLabel, this, &StatusNotifierItemAdaptor::XAyatanaNewLabel);
    }

    // This and the next three values are fixed for the item's life, so they need no change signal.
    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return QStringLiteral("kestrune"); }
    QString title() const { return QStringLiteral("Kestrune"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    SniPixmaps iconPixmap() const { return item_->iconPixmaps(); }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }
    // A click opens the drop-down; the menu is for the right click.
    bool itemIsMenu() const { return false; }
    // Must be the path under which publish() exports the menu object.
    QDBusObjectPath menu() const { return QDBusObjectPath(DBusMenu::path); }
    QString label() const { return item_->label(); }
    // What a screen reader says for the picture, which holds the digits: the name and the label.
    QString accessibleDescription() const {
        // With the label "54" this gives "Kestrune 54"; with an empty label just "Kestrune",
        // without a trailing space.
        return item_->label().isEmpty() ? title() : title() + QStringLiteral(" ") + item_->label();
    }
    QString labelGuide() const { return item_->labelGuide(); }

public slots:
    // The coordinates come from another process, so they are clamped before they go any further.
    void Activate(int x, int y) { emit item_->activated(StatusNotifierItem::peerPoint(x, y)); }
    // Hosts that draw the menu themselves do not call this; one that does gets the drop-down.
    void ContextMenu(int x, int y) { emit item_->activated(StatusNotifierItem::peerPoint(x, y)); }
    // Middle clicks and scrolling are accepted and do nothing; with the slots present, a host's
    // call gets a normal reply instead of an unknown-method error.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* item_;
};

// Registers the types with Qt's D-Bus layer, which cannot marshal them in property replies
// otherwise. The static initialiser runs once per process, however many items are made.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)done;
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QObject* parent) : QObject(parent), menu_(new DBusMenu(this)) {
    registerTypes();
    connect(menu_, &DBusMenu::chosen, this, &StatusNotifierItem::menuChosen);
    new StatusNotifierItemAdaptor(this);
    // Counts the items of this process, so their bus names differ: process 4120 gets names ending
    // in -4120-1, then -4120-2.
    static int instance = 0;
    serviceName_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++instance);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!exported_) return;
    auto bus = QDBusConnection::sessionBus();
    bus.unregisterObject(itemPath);
    bus.unregisterObject(DBusMenu::path);
    bus.unregisterService(serviceName_);
}

// For example, x = 2147483647 becomes 16777216 (1 << 24), and a negative extreme becomes
// -16777216.
QPoint StatusNotifierItem::peerPoint(int x, int y) {
    return {std::clamp(x, -peerCoordinateLimit, peerCoordinateLimit),
            std::clamp(y, -peerCoordinateLimit, peerCoordinateLimit)};
}

QPoint StatusNotifierItem::clickPoint(QPoint host, std::optional<QPoint> pointer) {
    // Each coordinate is decided on its own: host (0, 30) with the pointer at (1900, 12) gives
    // (1900, 30).
    if (!pointer) return host;
    return {host.x() == 0 ? pointer->x() : host.x(), host.y() == 0 ? pointer->y() : host.y()};
}

// Asks the bus for the process id of the name's owner and reads that process's name from /proc.
// Linux cuts this name to 15 characters, so 64 bytes hold it, and it ends in a newline that
// trimmed() removes. An empty result covers a missing bus, a missing watcher and an unreadable
// file alike.
QString StatusNotifierItem::watcherProgram() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    const QDBusReply<uint> pid = bus.interface()->servicePid(watcherService);
    if (!pid.isValid() || pid.value() == 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.read(64)).trimmed();
}

bool StatusNotifierItem::watcherPresent() {
    auto bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(watcherService);
}

bool StatusNotifierItem::publish() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // Exporting happens once, while a repeated publish() still registers again below. The objects
    // go on the bus before the watcher hears of them, so a host that reacts at once finds them. If
    // exporting the item fails, exported_ stays false and a later call starts afresh.
    if (!exported_) {
        if (!bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors)) return false;
        bus.registerObject(DBusMenu::path, menu_, QDBusConnection::ExportAdaptors);
        bus.registerService(serviceName_);
        exported_ = true;
        auto* watcher =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // An empty new owner means the watcher left the bus; otherwise one started or
                    // replaced another, and it knows nothing of this item yet.
                    if (!newOwner.isEmpty()) {
                        registrations_ = 0;  // another host, with its own chances
                        registerWithWatcher();
                    } else if (registered_) {
                        registered_ = false;
                        emit availabilityChanged(false);
                    }
                });
    }
    // A host that drops the item later says so with the watcher's signal.
    bus.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierItemUnregistered"),
                this, SLOT(itemUnregistered(QString)));
    registerWithWatcher();
    return true;
}

bool StatusNotifierItem::listed(const QStringList& items, const QString& serviceName,
                                const QString& uniqueName) {
    // The separator after the name matters: a bare prefix test would take "-4120-10" for
    // "-4120-1", or ":1.80" for ":1.8". An empty name is skipped because an entry that starts with
    // "/" would otherwise match it.
    return std::any_of(items.begin(), items.end(), [&](const QString& item) {
        for (const QString& name : {serviceName, uniqueName}) {
            if (!name.isEmpty() &&
                (item == name || item.startsWith(name + '/') || item.startsWith(name + '@')))
                return true;
        }
        return false;
    });
}

// looksLeft includes this look. Started with 2, a missing item is looked for again after
// relistingGraceMs with 1 left, and if still missing goes to dropped(); found at either look, the
// chain ends.
void StatusNotifierItem::checkListed(int looksLeft) {
    auto call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << QString::fromLatin1(watcherService) << QStringLiteral("RegisteredStatusNotifierItems");
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(
        pending, &QDBusPendingCallWatcher::finished, this, [this, looksLeft](QDBusPendingCallWatcher* call) {
            // Deferred, because the watcher object is still emitting the signal this handler runs
            // in.
            call->deleteLater();
            const QDBusReply<QDBusVariant> reply = *call;
            // A watcher that does not tell its list cannot be asked; the registration stands.
            if (!reply.isValid()) return;
            // Properties.Get wraps its value in a variant, hence the two steps down to the list.
            const QStringList items = reply.value().variant().toStringList();
            if (listed(items, serviceName_, QDBusConnection::sessionBus().baseService())) return;
            // A host may take an item out and put it back under another name (GNOME's extension lists it
            // again by its unique name once it has looked at it): a second look a moment later decides.
            if (looksLeft > 1) {
                QTimer::singleShot(relistingGraceMs, this, [this, looksLeft] { checkListed(looksLeft - 1); });
            } else {
                dropped();
            }
        });
}

// The watcher reports other programs' items as well, so the name is compared first. One look after
// the delay is enough here, since the delay already gives the host its time to list the item
// again.
void StatusNotifierItem::itemUnregistered(const QString& item) {
    if (registered_ && listed({item}, serviceName_, QDBusConnection::sessionBus().baseService()))
        QTimer::singleShot(relistingGraceMs, this, [this] { checkListed(1); });
}

void StatusNotifierItem::dropped() {
    // Several looks can be under way at once. When registered_ is already false, the loss has been
    // announced and must not be announced twice.
    if (!registered_) return;
    // registrations_ counts the first registration too, so with a limit of 3 the item is asked for
    // twice more. Reply times aside, a host that never lists it is looked at 3, 4.5, 6, 7.5, 9 and
    // 10.5 seconds after the first registration, and the last look gives up. registered_ stays
    // true between tries, so no loss is announced meanwhile.
    if (registrations_ < registrations) {
        // GNOME's extension now and then fails to set up its side of a new item and drops it (it logs
        // "While initalizing proxy for ..."); asked again, it shows the item.
        registerWithWatcher(relistingCheckMs);
        return;
    }
    registered_ = false;
    // Shared by all items of the process, so the message appears once even if the item is dropped
    // again later.
    static bool told = false;
    if (!told) {
        std::fputs("kestrune: the desktop's tray host does not show the item; showing it another way\n",
                   stderr);
        told = true;
    }
    emit availabilityChanged(false);
}

// Sends one registration and counts it against the limit that dropped() checks. The count starts
// over when the watcher's name gets a new owner, not when a registration succeeds.
void StatusNotifierItem::registerWithWatcher(int checkAfterMs) {
    ++registrations_;
    auto call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                               QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // Asynchronous, so a watcher that is slow to answer never holds up the interface.
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, checkAfterMs](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // Set before the signal, so a slot that calls published() sees the new state. A
                // successful repeat emits true again, so listeners must bear the same value twice
                // in a row.
                registered_ = !call->isError();
                emit availabilityChanged(registered_);
                // An accepted registration is no proof that the item is shown, so the list is
                // checked after the delay. A refused one is not retried here.
                if (registered_) QTimer::singleShot(checkAfterMs, this, [this] { checkListed(2); });
            });
}

void StatusNotifierItem::setIcon(const SniPixmaps& pixmaps) {
    auto same = [](const SniPixmaps& a, const SniPixmaps& b) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            // Width and height count as well as bytes: a 2x8 and a 4x4 picture of one colour have
            // identical bytes.
            if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].bytes != b[i].bytes)
                return false;
        }
        return true;
    };
    if (same(pixmaps, icon_)) return;
    // Stored before the signal, as a host answers NewIcon by reading the property back.
    icon_ = pixmaps;
    emit newIcon();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == tipTitle_ && text == tipText_) return;
    tipTitle_ = title;
    tipText_ = text;
    emit newToolTip();
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    if (label == label_ && guide == guide_) return;
    label_ = label;
    guide_ = guide;
    // Unlike the icon and tool tip signals, this one carries its values with it.
    emit newLabel(label_, guide_);
}

SniToolTip StatusNotifierItem::toolTip() const {
    // The icon name stays empty, and the tool tip shows the item's current picture.
    return SniToolTip{QString(), icon_, tipTitle_, tipText_};
}

}  // namespace kestrune

#include "status_notifier_item.moc"
