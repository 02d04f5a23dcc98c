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

namespace kestrune {

// How a host shows the picture: at its own width; fitted in a square; at its own width beside the host's
// own text of the label (the symbol alone says enough there); or fitted in a square in an XEmbed tray,
// which may tell the colour its icons are drawn in.
enum class TrayShape { wide, square, besideLabel, xembed };

// What a host shows: the label text, the longest text the label takes in its mode (so a host can keep
// the width steady), and the picture, drawn on demand at each height in `heights` in a shape; and a line that
// says what the temperature is, for the tool tip (empty: the label says it all).
struct TrayPicture {
    QString text;
    QString guide;
    std::vector<int> heights;
    std::function<QImage(int height, TrayShape shape)> draw;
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

signals:
    // The user clicked the item; `anchor` is its rectangle on the screen, or an empty one at the point.
    void activated(QRect anchor);
    // The desktop shows the item now (true) or no longer does (false).
    void availabilityChanged(bool shown);
};

class TrayHosts {
public:
    virtual ~TrayHosts() = default;
    // The StatusNotifierItem when a watcher runs on the session bus now; none otherwise.
    virtual std::unique_ptr<TrayHost> statusNotifier() = 0;
    // The XEmbed tray icon; it is always made, and docks itself when a tray appears later.
    virtual std::unique_ptr<TrayHost> xembed() = 0;
};

// The hosts of this desktop session.
class DesktopTrayHosts : public TrayHosts {
public:
    std::unique_ptr<TrayHost> statusNotifier() override;
    std::unique_ptr<TrayHost> xembed() override;
};

}  // namespace kestrune
