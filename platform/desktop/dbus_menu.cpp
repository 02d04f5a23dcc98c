#include "platform/desktop/dbus_menu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaObject>

namespace kestrune {

// The protocol's types: an entry with its children (as variants), an entry's properties, an entry's
// removed property names, and one event of a group.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};
struct DBusMenuProperties {
    int id = 0;
    QVariantMap properties;
};
struct DBusMenuRemoved {
    int id = 0;
    QStringList names;
};
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::DBusMenuLayout)
Q_DECLARE_METATYPE(kestrune::DBusMenuProperties)
Q_DECLARE_METATYPE(kestrune::DBusMenuRemoved)
Q_DECLARE_METATYPE(kestrune::DBusMenuEvent)

namespace kestrune {

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayout& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QDBusVariant& child : item.children) arg << child;
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayout& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.beginArray();
    item.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        item.children << child;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuRemoved& item) {
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuRemoved& item) {
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace {

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu) {
        setAutoRelaySignals(false);
        connect(menu, &DBusMenu::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
    }
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    // Types in full: the bus finds a slot's types by the names written here.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& names,
                   kestrune::DBusMenuLayout& layout) {
        layout = {};
        layout.id = parentId;
        layout.properties = menu_->properties(parentId, names).value_or(QVariantMap());
        // Only the root has children; a depth of 0 asks for the entry alone.
        if (parentId == 0 && recursionDepth != 0)
            for (const MenuEntry& entry : menu_->entries())
                layout.children << QDBusVariant(
                    QVariant::fromValue(DBusMenuLayout{entry.id, *menu_->properties(entry.id, names), {}}));
        return menu_->revision();
    }
    QList<kestrune::DBusMenuProperties> GetGroupProperties(const QList<int>& ids, const QStringList& names) {
        QList<kestrune::DBusMenuProperties> found;
        // A host asks for a handful; a peer's longer list is not walked.
        for (int id : ids.first(std::min<qsizetype>(ids.size(), 256)))
            if (const auto properties = menu_->properties(id, names))
                found << DBusMenuProperties{id, *properties};
        return found;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        const auto properties = menu_->properties(id, {name});
        return QDBusVariant(properties ? properties->value(name) : QVariant(QString()));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (eventId != QLatin1String("clicked") || id <= 0 || !menu_->properties(id)) return;
        // After the reply: the action may end the program.
        QMetaObject::invokeMethod(
            menu_, [menu = menu_, id] { emit menu->chosen(id); }, Qt::QueuedConnection);
    }
    QList<int> EventGroup(const QList<kestrune::DBusMenuEvent>& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events.first(std::min<qsizetype>(events.size(), 256))) {
            if (!menu_->properties(event.id))
                unknown << event.id;
            else
                Event(event.id, event.eventId, event.data, event.timestamp);
        }
        return unknown;
    }
    bool AboutToShow(int) { return false; }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& unknown) {
        for (int id : ids.first(std::min<qsizetype>(ids.size(), 256)))
            if (!menu_->properties(id)) unknown << id;
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const QList<kestrune::DBusMenuProperties>& updated,
                                const QList<kestrune::DBusMenuRemoved>& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenu* menu_;
};

}  // namespace

DBusMenu::DBusMenu(QObject* parent) : QObject(parent) {
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuProperties>();
        qDBusRegisterMetaType<QList<DBusMenuProperties>>();
        qDBusRegisterMetaType<DBusMenuRemoved>();
        qDBusRegisterMetaType<QList<DBusMenuRemoved>>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<QList<DBusMenuEvent>>();
        return true;
    }();
    (void)registered;
    new DBusMenuAdaptor(this);
}

void DBusMenu::setEntries(const QList<MenuEntry>& entries) {
    if (entries.size() == entries_.size() &&
        std::equal(entries.begin(), entries.end(), entries_.begin(),
                   [](const MenuEntry& a, const MenuEntry& b) { return a.id == b.id && a.label == b.label; }))
        return;
    entries_ = entries;
    emit layoutUpdated(++revision_, 0);
}

std::optional<QVariantMap> DBusMenu::properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const auto entry =
            std::find_if(entries_.begin(), entries_.end(), [id](const MenuEntry& e) { return e.id == id; });
        if (entry == entries_.end()) return std::nullopt;
        if (entry->label.isEmpty()) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), entry->label);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
        }
    }
    if (names.isEmpty()) return all;
    QVariantMap asked;
    for (const QString& name : names)
        if (all.contains(name)) asked.insert(name, all.value(name));
    return asked;
}

}  // namespace kestrune

#include "dbus_menu.moc"
