#pragma once
// The one observable object through which every view sees the machine's sensors. It samples every
// 2 seconds on its own serial queue and applies each result on the main thread; every public member
// is for the main thread only.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/observable.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/iokit.h"
#include "core/ports/stalled_reads.h"
#include "core/ports/system_info.h"
#include "core/ports/user_defaults.h"
#include "core/smc/fan.h"

namespace kestrune {

class Sampler;
struct SampleResult;

class SensorStore : public Observable {
public:
    // Each port must outlive the store.
    struct Ports {
        IOKit& iokit;
        Dispatch& dispatch;
        Clock& clock;
        SystemInfo& systemInfo;
        UserDefaults& defaults;
        // Names what the hardware stopped answering in the error text; optional.
        const StalledReads* stalledReads = nullptr;
    };

    static constexpr std::size_t historyLimit = 300;  // ten minutes at one sample every 2 seconds
    static constexpr std::size_t pinLimit = 12;
    static constexpr const char* pinnedSensorsKey = "pinnedSensors";

    // Starts sampling at once: the first sample is taken on the work queue right away.
    explicit SensorStore(Ports ports);
    // Cancels the timer and joins the work queue; a sample still in flight is dropped.
    ~SensorStore();
    SensorStore(const SensorStore&) = delete;
    SensorStore& operator=(const SensorStore&) = delete;

    const Snapshot& current() const { return current_; }
    const std::vector<Sensor>& sensors() const { return sensors_; }  // sorted by key
    const std::vector<Fan>& fans() const { return fans_; }
    const std::deque<Snapshot>& history() const { return history_; }  // oldest first
    std::optional<double> systemPower() const { return systemPower_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    int thermalState() const { return thermalState_; }
    const std::vector<std::string>& pinned() const { return pinned_; }
    const std::string& chip() const { return chip_; }

    void setPinned(const std::string& key, bool pin);
    // What a stored pin list can be trusted for: each key once, a key being four printable ASCII
    // characters, at most pinLimit of them in their stored order. The rest is ignored, not rewritten.
    static std::vector<std::string> usablePins(const std::vector<std::string>& stored);
    // The largest present value of one summary field over the history, e.g. peak(&Snapshot::cpuHotspot).
    std::optional<double> peak(std::optional<double> Snapshot::*field) const;

private:
    void apply(const SampleResult& result);

    Ports ports_;
    Snapshot current_;
    std::vector<Sensor> sensors_;
    std::vector<Fan> fans_;
    std::deque<Snapshot> history_;
    std::optional<double> systemPower_;
    std::optional<std::string> errorMessage_;
    int thermalState_ = 0;
    std::vector<std::string> pinned_;
    std::string chip_;
    std::shared_ptr<void> lifetime_;  // lets queued work see that the store is gone (weak hold)
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace kestrune
