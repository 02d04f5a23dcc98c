/*
 * Claims a well-known name on the session bus, or hands the launch over to the process that
 * already holds it. A failed claim() withdraws its own object and calls ShowDashboard() on the
 * owner, which turns the call into a signal.
 */
#include "platform/desktop/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace kestrune {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    // A process that never won the name has nothing to undo, and the destructor may follow an
    // explicit release.
    if (!owned_) return;
    owned_ = false;
    auto bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
}

SingleInstance::Claim SingleInstance::claim() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Claim::noBus;
    // The object first, so a second launch that finds the name can always reach it.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    const auto reply =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Claim::first;
    }
    bus.unregisterObject(objectPath);
    auto call =
        QDBusMessage::createMethodCall(serviceName, objectPath, "org.kestrune.Kestrune", "ShowDashboard");
    // Waits at most five seconds; the result is alreadyRunning whatever the reply.
    bus.call(call, QDBus::Block, 5000);
    return Claim::alreadyRunning;
}

void SingleInstance::ShowDashboard() {
    emit showDashboardRequested();
}

}  // namespace kestrune
