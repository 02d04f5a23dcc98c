#pragma once
// The one observable object through which every view sees the machine's sensors. Every 2 seconds its
// serial queue takes a sample and makes the whole SensorState from it; the main thread swaps that in
// and notifies. Every public member is for the main thread only.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/lifetime.h"
#include "core/model/observable.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/model/thermal_state.h"
#include "core/ports/clock.h"
#include "core/ports/dispatch.h"
#include "core/ports/sensor_sources.h"
#include "core/ports/system_info.h"
#include "core/ports/user_defaults.h"
#include "core/sampling/sensor_state.h"
#include "core/smc/fan.h"

namespace kestrune {

class Sampler;

class SensorStore : public Observable {
public:
    // Each port must outlive the store.
    struct Ports {
        SensorSources& sources;
        Dispatch& dispatch;
        Clock& clock;
        SystemInfo& systemInfo;
        UserDefaults& defaults;
    };

    static constexpr std::size_t historyLimit = 300;  // ten minutes at one sample every 2 seconds
    static constexpr std::size_t pinLimit = 12;
    static constexpr const char* pinnedSensorsKey = "pinnedSensors";
    // The keys the user hid, and the keys presumed unwired that the user chose to see.
    static constexpr const char* hiddenSensorsKey = "hiddenSensors";
    static constexpr const char* shownSensorsKey = "shownSensors";
    // More stored keys than any machine has sensors is not a list this program wrote.
    static constexpr std::size_t storedKeyLimit = 512;
    // A key longer than any identity a source gives is not one this program wrote.
    static constexpr std::size_t keyLength = 128;

    // Starts sampling at once: the first sample is taken on the work queue right away. Until it is
    // applied every value is empty and the thermal state nominal.
    explicit SensorStore(Ports ports);
    // Cancels the timer and joins the work queue; a sample still in flight is dropped.
    ~SensorStore();
    SensorStore(const SensorStore&) = delete;
    SensorStore& operator=(const SensorStore&) = delete;

    const Snapshot& current() const { return state_.current; }
    // In key order (keyOrder), hidden ones included (and marked); every summary leaves the hidden ones out.
    const std::vector<Sensor>& sensors() const { return state_.sensors; }
    const std::vector<Fan>& fans() const { return state_.fans; }
    const std::deque<Snapshot>& history() const { return history_; }  // oldest first
    std::optional<double> systemPower() const { return state_.systemPower; }
    const std::optional<std::string>& errorMessage() const { return state_.error; }
    ThermalState thermalState() const { return state_.thermalState; }
    const std::vector<std::string>& pinned() const { return pinned_; }
    const std::string& chip() const { return chip_; }
    // What names a key where room is short (the chart's legend): the driver's name of its sensor, else
    // the key itself.
    std::string shortName(const std::string& key) const;
    // Whether sensor names come from the sources' drivers rather than the catalogue.
    bool namesFromDrivers() const { return namesFromDrivers_; }

    void setPinned(const std::string& key, bool pin);
    // What a stored pin list can be trusted for: each key once, a key being printable ASCII of at most
    // keyLength characters, at most pinLimit of them in their stored order. The rest is ignored, not
    // rewritten.
    static std::vector<std::string> usablePins(const std::vector<std::string>& stored);
    // Hides a sensor or shows it again, including one presumed unwired; kept between runs.
    void setHidden(const std::string& key, bool hide);
    // The largest present value of one summary field over the history, e.g. peak(&Snapshot::cpuHotspot).
    std::optional<double> peak(std::optional<double> Snapshot::*field) const;

private:
    void apply(const SensorState& state);
    void applyHidden();
    bool isHidden(const std::string& key) const;
    std::vector<std::string> storedKeys(const char* name) const;

    Ports ports_;
    SensorState state_;
    std::deque<Snapshot> history_;
    std::vector<std::string> pinned_;
    std::vector<std::string> hidden_;
    std::vector<std::string> shown_;
    bool namesFromDrivers_ = false;
    std::string chip_;
    Lifetime lifetime_;
    std::unique_ptr<Sampler> sampler_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace kestrune
