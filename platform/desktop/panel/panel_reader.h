#pragma once
// The one question each panel is asked: the colour behind the tray item, or nothing where its settings
// do not say. A reader follows its settings and says `changed` when the answer may have changed.
#include <QColor>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class QFileSystemWatcher;

namespace kestrune {

class PanelReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<QColor> behind() const = 0;

signals:
    void changed();
};

// A panel whose colour is the same on every system (GNOME Shell's top bar), or that nothing tells.
class FixedPanelReader : public PanelReader {
public:
    explicit FixedPanelReader(std::optional<QColor> color, QObject* parent = nullptr)
        : PanelReader(parent), color_(color) {}
    std::optional<QColor> behind() const override { return color_; }

private:
    std::optional<QColor> color_;
};

// A panel read from files: `read` again whenever a file in `folders` (or in one made there later) changes.
// The desktops replace their settings files whole, which changes the folder.
class FilePanelReader : public PanelReader {
public:
    FilePanelReader(std::function<std::optional<QColor>()> read, const QStringList& folders,
                    QObject* parent = nullptr);
    std::optional<QColor> behind() const override { return color_; }

private:
    void watch();
    void reread();

    std::function<std::optional<QColor>()> read_;
    QStringList folders_;
    QFileSystemWatcher* watcher_;
    std::optional<QColor> color_;
};

}  // namespace kestrune
