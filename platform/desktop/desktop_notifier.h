#pragma once
// Alerts as desktop notifications: org.freedesktop.Notifications on the session bus, or the XDG
// portal's Notification interface when the program runs sandboxed. Every call is asynchronous: a
// missing service, an error or a service that never answers costs the UI nothing and shows nothing.
// Main thread only.
#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <filesystem>
#include <map>
#include <string>

#include "core/ports/notifier.h"

namespace kestrune {

class DesktopNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    enum class Route { notifications, portal };

    static constexpr const char* appName = "Kestrune";
    static constexpr const char* iconName = "org.kestrune.Kestrune";
    static constexpr int callTimeoutMs = 5000;
    // The notification service and the portal, as the specifications name them.
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* portalInterface = "org.freedesktop.portal.Notification";

    DesktopNotifier(QDBusConnection bus, Route route, QObject* parent = nullptr);

    // The portal inside a Flatpak sandbox (it has no direct way to the service); the service elsewhere.
    // `root` is where the sandbox's marker file is looked for.
    static Route routeFor(const std::filesystem::path& root = "/");

    void notify(const Alert& alert) override;

    // Calls answered with an error or not at all, for tests.
    int failures() const { return failures_; }
    // Calls that have ended, answered or failed, for tests.
    int answered() const { return answered_; }
    // The thermometer picture sent with every notification.
    static QImage picture();

private:
    void notifyService(const Alert& alert);
    void notifyPortal(const Alert& alert);

    QDBusConnection bus_;
    Route route_;
    // The service's id of the last notification per condition, so the next one replaces it.
    std::map<std::string, uint> shown_;
    int failures_ = 0;
    int answered_ = 0;
};

}  // namespace kestrune
