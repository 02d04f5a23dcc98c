#include "platform/qt/qt_run_loop.h"

#include <QCoreApplication>
#include <QTimer>

namespace kestrune {

namespace {

class QtRepeatingTimer : public RepeatingTimer {
public:
    QtRepeatingTimer(std::chrono::milliseconds interval, std::chrono::milliseconds tolerance,
                     std::function<void()> block)
        : timer_(new QTimer) {
        // A coarse timer may fire a little early or late (about 5 %), which lets the system bundle
        // wake-ups; a timer allowed no slack gets a precise one.
        timer_->setTimerType(tolerance.count() > 0 ? Qt::CoarseTimer : Qt::PreciseTimer);
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, timer_, [block = std::move(block)] { block(); });
        timer_->start();
    }
    ~QtRepeatingTimer() override { invalidate(); }

    void invalidate() override {
        if (!timer_) return;
        timer_->stop();
        // The block itself may be what invalidates the timer; deleting it inside its own signal is not safe.
        if (QCoreApplication::instance())
            timer_->deleteLater();
        else
            delete timer_;
        timer_ = nullptr;
    }

private:
    QTimer* timer_;
};

}  // namespace

std::unique_ptr<RepeatingTimer> QtRunLoop::scheduleRepeating(std::chrono::milliseconds interval,
                                                             std::chrono::milliseconds tolerance,
                                                             std::function<void()> block) {
    return std::make_unique<QtRepeatingTimer>(interval, tolerance, std::move(block));
}

}  // namespace kestrune
