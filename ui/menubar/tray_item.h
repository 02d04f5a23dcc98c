#pragma once
// The tray item: keeps the label (symbol, temperature, latency by mode) current and publishes it where
// the desktop can show it: as a StatusNotifierItem when a watcher runs, else as an XEmbed tray icon,
// else nowhere, and then the shell shows the panel as a window so the program is never invisible.
// The hosts come from `TrayHosts`, so this choice is the item's own and testable without a desktop.
#include <QImage>
#include <QObject>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/desktop/tray_host.h"
#include "ui/menubar/menu_bar_label.h"

namespace kestrune {

class ConnectionMonitor;
class DisplayUnit;
class SensorStore;
class StoredSetting;
struct ViewContext;

class TrayItem : public QObject {
    Q_OBJECT
public:
    // `pending` until the first outcome is known.
    enum class Kind { pending, none, statusNotifier, xembed };

    // The entries of the item's right-click menu, where its host shows one.
    enum class MenuAction { openDashboard = 1, settings = 2, quit = 4 };
    Q_ENUM(MenuAction)

    // Every reference must outlive the item.
    TrayItem(SensorStore& store, ConnectionMonitor& connection, ViewContext& views, TrayHosts& hosts,
             QObject* parent = nullptr);
    ~TrayItem() override;

    // Publishes the item; the outcome (possibly later, when a watcher answers) arrives as `kindChanged`.
    void start();
    Kind kind() const { return kind_; }

    // What the label shows now, and the tool tip's line naming which temperature it is.
    const MenuBarLabel& label() const { return label_; }
    const std::string& detail() const { return detail_; }
    // How often the label has been redrawn and published; for tests.
    int redrawCount() const { return redraws_; }
    // The picture at one of TrayIconImage::heights, in the shape its host shows and the ink its panel
    // calls for.
    QImage image(int height, TrayShape shape = TrayShape::wide,
                 const TrayInk& ink = TrayInk::on(std::nullopt)) const;
    // The menu as the host shows it: Open dashboard, Settings…, a separator, Quit.
    static QList<MenuEntry> menuEntries();

    // The longest text the label takes in `mode`, so hosts can keep its width steady.
    static QString labelGuide(MenuBarMode mode);

signals:
    // The user clicked the item; `anchor` is its rectangle on the screen, or an empty one at the point.
    void activated(QRect anchor);
    void kindChanged(Kind kind);
    void menuChosen(MenuAction action);

private:
    static constexpr const char* heedName = "tray";

    std::pair<MenuBarLabel, std::string> readLabel() const;
    // The tool tip's line: why nothing is read, when nothing is, else the reading's `description`.
    static std::string detailFor(const std::optional<std::string>& nothingRead, std::string description);
    void settingsChanged();
    void heedLabel();
    void refresh();
    void publish();
    void useXEmbedOrNothing();
    void connectHost(TrayHost& host);
    void setKind(Kind kind);

    SensorStore& store_;
    ConnectionMonitor& connection_;
    TrayHosts& hosts_;
    const DisplayUnit& unit_;
    StoredSetting* mode_;
    StoredSetting* reading_;
    StoredSetting* sensor_;
    MenuBarLabel label_;
    std::string detail_;
    bool drawn_ = false;
    int redraws_ = 0;
    Kind kind_ = Kind::pending;
    std::unique_ptr<TrayHost> statusNotifier_;
    std::unique_ptr<TrayHost> xembed_;
};

}  // namespace kestrune
