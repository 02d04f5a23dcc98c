#include "platform/ui/change_bridge.h"

namespace kestrune {

ChangeBridge::ChangeBridge(QObject* parent) : QObject(parent) {}

void ChangeBridge::watch(Observable& object) {
    watched_.emplace_back(object, [this] { willChange(); });
}

void ChangeBridge::willChange() {
    if (pending_) return;
    pending_ = true;
    // The notice comes before the change; a queued call runs once the code that announced it has
    // finished applying it.
    QMetaObject::invokeMethod(this, &ChangeBridge::deliver, Qt::QueuedConnection);
}

void ChangeBridge::deliver() {
    pending_ = false;
    emit changed();
}

}  // namespace kestrune
