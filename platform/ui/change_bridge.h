#pragma once
// Turns the "about to change" notices of the store and the monitor into one `changed` signal per
// event-loop turn, delivered after the change has been applied: a sample that changes many fields, or
// a store and a monitor that change together, cost a view one repaint.
#include <QObject>
#include <vector>

#include "core/model/subscription.h"

namespace kestrune {

class ChangeBridge : public QObject {
    Q_OBJECT
public:
    explicit ChangeBridge(QObject* parent = nullptr);

    // `object` must outlive the bridge.
    void watch(Observable& object);

signals:
    void changed();

private:
    void willChange();
    void deliver();

    std::vector<Subscription> watched_;  // ends with the bridge
    bool pending_ = false;
};

}  // namespace kestrune
