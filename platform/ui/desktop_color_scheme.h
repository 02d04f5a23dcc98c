#pragma once
// Whether the tray's panel is light or dark, as the desktop tells it: the panel host's own settings where
// it keeps them where they can be read (Xfce's in xfconf, LXQt's and Plasma's themes in their files,
// waybar's style sheet where waybar shows the tray), else the desktop-wide preference from the settings
// portal on the session bus, else, on a desktop whose panel is drawn in the GTK theme (MATE), that
// theme's name; kept current as the user changes them. Absent where nothing tells.
#include <QColor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <optional>

#include "platform/ui/panel_themes.h"

class QFileSystemWatcher;

namespace kestrune {

// The desktop-wide preference, as the settings portal's `color-scheme` gives it.
enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

class XfcePanelScheme;

class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* path = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearance = "org.freedesktop.appearance";
    static constexpr const char* key = "color-scheme";

    // Asks the portal without waiting: the answer arrives as `changed`. The desktop is the one
    // XDG_CURRENT_DESKTOP names.
    explicit DesktopColorScheme(QObject* parent = nullptr);
    // For a given desktop (XDG_CURRENT_DESKTOP's form) and XDG folders.
    DesktopColorScheme(const QString& currentDesktop, const panel_themes::Folders& folders,
                       QObject* parent = nullptr);

    // The panel's own colours tell more than the desktop's preference (a dark panel on a light desktop).
    std::optional<ColorScheme> scheme() const;
    // The colour behind the tray where the host's settings give one that neither a light nor a dark
    // scheme describes well (waybar's mid blue tray box); none elsewhere.
    std::optional<QColor> panelColor() const { return trayBox_; }

    // The portal's raw value (0, 1 or 2) as a preference; anything else is no answer.
    static std::optional<ColorScheme> fromPortal(const QVariant& value);

signals:
    void changed();

private slots:
    // The portal's SettingChanged(namespace, key, value); taken whole, so its arguments are checked here.
    void onSettingChanged(const QDBusMessage& message);

private:
    void set(std::optional<ColorScheme> scheme);
    void askPortal();
    // Reads the LXQt or Plasma theme files again (they are replaced whole when their settings change).
    void readPanelTheme();
    // Which program shows the tray, when a watcher registers: waybar's box colour is in its style sheet.
    void askTrayHost();

    std::optional<ColorScheme> scheme_;
    XfcePanelScheme* xfcePanel_ = nullptr;
    panel_themes::Desktop desktop_ = panel_themes::Desktop::other;
    panel_themes::Folders folders_;
    QFileSystemWatcher* themeFiles_ = nullptr;
    std::optional<ColorScheme> panelTheme_;
    std::optional<QColor> trayBox_;
};

}  // namespace kestrune
