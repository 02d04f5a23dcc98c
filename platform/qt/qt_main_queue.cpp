/*
 * Passes tasks to the Qt application object's event queue.
 */
#include "platform/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrune {

void QtMainQueue::post(std::function<void()> task) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // Queued even on the GUI thread, so post never runs the task itself.
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace kestrune
