/*
 * Gathers samples and readings on the main thread and passes them in batches to a serial queue,
 * where the database is opened and written. The opening is queued first, so it precedes every
 * write. Problems travel back as guarded calls on the main thread that set the notice. finish()
 * has to come before destruction for the pending values to be written, as the destructor itself
 * hands nothing over.
 */
#include "core/history/history_recorder.h"

#include "core/connection/connection_monitor.h"
#include "core/sampling/sensor_store.h"

namespace kestrune {

HistoryRecorder::HistoryRecorder(Ports ports)
    : dispatch_(ports.dispatch),
      clock_(ports.clock),
      lastWrite_(ports.clock.uptime()),
      writer_(std::make_unique<Writer>()),
      queue_(ports.dispatch.makeSerialQueue("kestrune.history", QualityOfService::utility)) {
    writer_->database = std::move(ports.database);
    // The task works on the writer through a plain pointer, and touches the recorder itself only
    // in the guarded call back on the main thread.
    queue_->async([this, writer = writer_.get(), watch = lifetime_.watch(), &dispatch = dispatch_] {
        const HistoryDatabase::OpenResult result = writer->database->open();
        writer->usable = result.state != HistoryDatabase::OpenState::unavailable;
        if (result.state == HistoryDatabase::OpenState::opened) return;
        // Unavailable counts as the one failure worth telling: later writes stay quiet.
        writer->failureTold = !writer->usable;
        const bool usable = writer->usable;
        std::string text = usable ? result.message
                                  : "History is not being saved (" + result.message +
                                        "); the chart keeps the last ten minutes.";
        dispatch.asyncMain(watch.guard([this, text = std::move(text), usable] { setNotice(text, usable); }));
    });
}

HistoryRecorder::~HistoryRecorder() {
    // The order matters: first no new values come in, then the lifetime that queued notices watch
    // ends, and only then does the thread wait.
    subscriptions_.clear();
    lifetime_.end();
    // The future is valid only once finish() has run; waiting on one without a shared state is
    // undefined.
    if (finishing_.valid()) finishing_.wait_for(finishTimeout);
    queue_.reset();
}

void HistoryRecorder::add(const Snapshot& snapshot, const std::vector<Fan>& fans,
                          std::optional<double> systemPower) {
    if (finished_) return;
    pending_.add(snapshot, fans, systemPower);
    writeIfDue();
}

void HistoryRecorder::add(const ConnectionReading& reading) {
    if (finished_) return;
    pending_.add(reading);
    writeIfDue();
}

void HistoryRecorder::follow(SensorStore& store) {
    subscriptions_.emplace_back(store, dispatch_, [this, &store] {
        const Snapshot& current = store.current();
        // A notification without a newer date is passed over, so one sample is not counted twice
        // in its minute's statistics.
        if (current.date <= lastSample_) return;
        lastSample_ = current.date;
        add(current, store.fans(), store.systemPower());
    });
}

void HistoryRecorder::follow(ConnectionMonitor& monitor) {
    subscriptions_.emplace_back(monitor, dispatch_, [this, &monitor] {
        const auto& reading = monitor.reading();
        if (!reading || reading->date <= lastReading_) return;
        lastReading_ = reading->date;
        add(*reading);
    });
}

void HistoryRecorder::finish() {
    if (finished_) return;
    finished_ = true;
    // Goes out however recent the last write was, unlike in writeIfDue().
    hand(pending_.take());
    auto done = std::make_shared<std::promise<void>>();
    finishing_ = done->get_future();
    // The queue is serial, so this runs after the write just queued. The task shares ownership of
    // the promise, which therefore outlives this call.
    queue_->async([done] { done->set_value(); });
}

void HistoryRecorder::writeIfDue() {
    const MonotonicTime now = clock_.uptime();
    // Measured by uptime, so a change of the wall clock does not shift the interval. It is checked
    // only when something is added; no timer runs.
    if (now - lastWrite_ < HistoryRetention::writeInterval) return;
    lastWrite_ = now;
    hand(pending_.take());
}

void HistoryRecorder::hand(HistoryBatch batch) {
    if (batch.empty()) return;
    const Date now = clock_.now();
    queue_->async([this, writer = writer_.get(), batch = std::move(batch), now, watch = lifetime_.watch(),
                   &dispatch = dispatch_] {
        if (!writer->usable) return;
        auto error = writer->database->write(batch, HistoryRetention::cutoffs(now));
        // Later batches are still attempted after a failure, but only the first failure is told.
        if (!error || writer->failureTold) return;
        writer->failureTold = true;
        dispatch.asyncMain(watch.guard(
            [this, text = "History is not being saved (" + *error +
                          "); the chart keeps the last ten minutes."] { setNotice(text, false); }));
    });
}

void HistoryRecorder::setNotice(std::string text, bool saving) {
    // Comes before the fields change, so an observer called at once would still read the old
    // values.
    notifyWillChange();
    notice_ = std::move(text);
    saving_ = saving;
}

}  // namespace kestrune
