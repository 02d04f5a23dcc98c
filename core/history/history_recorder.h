#pragma once
// Keeps the long history: collects every sample and connection reading on the main thread and hands
// them to the history file on a queue of its own, at most once a minute and once more on quit, so a
// crash loses at most the last minute. When the file cannot be used the program carries on with its
// in-memory ten minutes, and `notice()` says so once.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_accumulator.h"
#include "core/model/lifetime.h"
#include "core/model/observable.h"
#include "core/model/subscription.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/history_database.h"

namespace kestrune {

class SensorStore;
class ConnectionMonitor;

class HistoryRecorder : public Observable {
public:
    // The dispatch and clock must outlive the recorder; the database becomes the recorder's and is
    // used only on its queue.
    struct Ports {
        Dispatch& dispatch;
        Clock& clock;
        std::unique_ptr<HistoryDatabase> database;
    };

    // Main thread. Opens the file on the history queue at once.
    explicit HistoryRecorder(Ports ports);
    // Main thread. Waits (a bounded time) for the write that `finish()` started, then joins the queue.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Main thread: one applied sample, one completed reading.
    void add(const Snapshot& snapshot, const std::vector<Fan>& fans, std::optional<double> systemPower);
    void add(const ConnectionReading& reading);

    // Records each new sample of `store` and each new reading of `monitor` once it is applied. Both
    // must outlive the recorder.
    void follow(SensorStore& store);
    void follow(ConnectionMonitor& monitor);

    // Main thread, on quit: hands over what is left; nothing is added after it.
    void finish();

    // One line for the dashboard when the file was replaced or cannot be written; main thread.
    const std::optional<std::string>& notice() const { return notice_; }
    // Whether the file is open and taking writes, as far as the main thread has heard.
    bool saving() const { return saving_; }

    static constexpr std::chrono::seconds finishTimeout{10};

private:
    void writeIfDue();
    void hand(HistoryBatch batch);
    void setNotice(std::string text, bool saving);

    Dispatch& dispatch_;
    Clock& clock_;
    HistoryAccumulator pending_;
    MonotonicTime lastWrite_;
    bool finished_ = false;
    bool saving_ = true;
    std::optional<std::string> notice_;
    std::future<void> finishing_;
    std::vector<Subscription> subscriptions_;
    Date lastSample_ = Date::distantPast();
    Date lastReading_ = Date::distantPast();

    // Queue side: touched only by tasks on queue_.
    struct Writer {
        std::unique_ptr<HistoryDatabase> database;
        bool usable = false;
        bool failureTold = false;
    };
    std::unique_ptr<Writer> writer_;
    Lifetime lifetime_;                   // the queue's notices to the main thread watch it
    std::unique_ptr<SerialQueue> queue_;  // last: joined before the writer goes
};

}  // namespace kestrune
