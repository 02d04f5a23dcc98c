#pragma once
// The tray item's right-click menu as hosts read it over D-Bus (com.canonical.dbusmenu): a flat list
// of entries under one root, which the host draws as its own native menu and reports clicks on.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kestrune {

// One entry; an empty label is a separator.
struct MenuEntry {
    int id = 0;
    QString label;
};

class DBusMenu : public QObject {
    Q_OBJECT
public:
    static constexpr const char* path = "/MenuBar";

    explicit DBusMenu(QObject* parent = nullptr);

    // Replaces the entries; hosts are told the layout changed. Ids must be above 0 (0 is the root).
    void setEntries(const QList<MenuEntry>& entries);
    const QList<MenuEntry>& entries() const { return entries_; }
    uint revision() const { return revision_; }

    // The properties of the entry `id` (0: the root), limited to `names` where that is not empty; none
    // for an id the menu does not have.
    std::optional<QVariantMap> properties(int id, const QStringList& names = {}) const;

signals:
    // The user chose the entry `id` in the host's menu.
    void chosen(int id);
    void layoutUpdated(uint revision, int parent);

private:
    QList<MenuEntry> entries_;
    uint revision_ = 1;
};

}  // namespace kestrune
