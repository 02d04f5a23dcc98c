#pragma once
// The one observable object through which every view sees the machine's sensors. It samples every
// 2 seconds on its own serial queue and applies each result on the main thread; every public member
// is for the main thread only.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/observable.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/iokit.h"
#include "core/ports/sensor_descriptions.h"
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
        SensorDescriptions* descriptions = nullptr;  // where the platform names the keys it made up
    };

    static constexpr std::size_t historyLimit = 300;  // ten minutes at one sample every 2 seconds
    static constexpr std::size_t pinLimit = 12;
    static constexpr const char* pinnedSensorsKey = "pinnedSensors";
    // The keys the user hid, and the keys presumed unwired that the user chose to see.
    static constexpr const char* hiddenSensorsKey = "hiddenSensors";
    static constexpr const char* shownSensorsKey = "shownSensors";
    // More stored keys than any machine has sensors is not a list this program wrote.
    static constexpr std::size_t storedKeyLimit = 512;

    // Starts sampling at once: the first sample is taken on the work queue right away.
    explicit SensorStore(Ports ports);
    // Cancels the timer and joins the work queue; a sample still in flight is dropped.
    ~SensorStore();
    SensorStore(const SensorStore&) = delete;
    SensorStore& operator=(const SensorStore&) = delete;

    const Snapshot& current() const { return current_; }
    // Sorted by key, hidden ones included (and marked); every summary leaves the hidden ones out.
    const std::vector<Sensor>& sensors() const { return sensors_; }
    const std::vector<Fan>& fans() const { return fans_; }
    const std::deque<Snapshot>& history() const { return history_; }  // oldest first
    std::optional<double> systemPower() const { return systemPower_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    int thermalState() const { return thermalState_; }
    const std::vector<std::string>& pinned() const { return pinned_; }
    const std::string& chip() const { return chip_; }
    // What names a key where room is short (the chart's legend): the driver's name of its sensor, else
    // the key itself.
    std::string shortName(const std::string& key) const;
    // Whether sensor names come from the platform's drivers rather than the catalogue.
    bool namesFromDrivers() const { return namesFromDrivers_; }

    void setPinned(const std::string& key, bool pin);
    // Hides a sensor or shows it again, including one presumed unwired; kept between runs.
    void setHidden(const std::string& key, bool hide);
    // The largest present value of one summary field over the history, e.g. peak(&Snapshot::cpuHotspot).
    std::optional<double> peak(std::optional<double> Snapshot::*field) const;

private:
    void apply(const SampleResult& result);
    void rebuildCurrent(Date date, Readings readings);
    bool isHidden(const std::string& key) const;
    std::vector<std::string> storedKeys(const char* name) const;

    Ports ports_;
    Snapshot current_;
    std::vector<Sensor> sensors_;
    std::vector<Fan> fans_;
    std::deque<Snapshot> history_;
    std::optional<double> systemPower_;
    std::optional<std::string> errorMessage_;
    int thermalState_ = 0;
    std::vector<std::string> pinned_;
    std::vector<std::string> hidden_;
    std::vector<std::string> shown_;
    std::set<std::string> unwired_;
    std::shared_ptr<const SensorDescriptionMap> descriptions_;
    bool namesFromDrivers_ = false;
    std::string chip_;
    std::shared_ptr<void> lifetime_;  // lets queued work see that the store is gone (weak hold)
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace kestrune
