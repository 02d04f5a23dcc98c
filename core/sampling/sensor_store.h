#pragma once
// The one observable object through which every view sees the machine's sensors. Every 2 seconds its
// serial queue takes a sample and makes the whole SensorState from it; the main thread swaps that in
// and notifies. A sample that changes nothing anyone sees or acts on need not wake the main thread at
// once (see heed). Every public member is for the main thread only.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/lifetime.h"
#include "core/model/observable.h"
#include "core/model/sensor.h"
#include "core/model/sensor_names.h"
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
    // The longest a sample waits on the work queue before the main thread hears of it.
    static constexpr std::chrono::seconds holdLimit{60};

    // Whether the main thread must hear of the sample `next` at once, given `told`, the last one it
    // heard of: true when `next` changes something a user sees or something acts on. Runs on the work
    // queue, so it uses only its arguments and what it holds by copy. Both states have their hidden
    // sensors marked.
    using Heed = std::function<bool(const SensorState& told, const SensorState& next)>;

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
    // The last sample read nothing and errorMessage says why (SensorState::nothingRead).
    bool nothingRead() const { return state_.nothingRead(); }
    const std::vector<std::string>& pinned() const { return pinned_; }
    const std::string& chip() const { return chip_; }
    // What names a key where room is short (the chart's legend): the user's name of its sensor, else
    // the driver's, else the key itself.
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
    // Gives a sensor the user's name, or with an empty one gives it back its driver's; kept between
    // runs, also for a sensor that is gone. False, and nothing changed, when the name is refused
    // (StoredSensorNames::usableName) or no more sensors can be named.
    bool setName(const std::string& key, const std::string& name);
    const SensorNames& names() const { return names_; }
    // The largest present value of one summary field over the history, e.g. peak(&Snapshot::cpuHotspot).
    std::optional<double> peak(std::optional<double> Snapshot::*field) const;
    // When the current sample was taken, by the monotonic clock: a sample may be applied some time
    // after it was taken.
    MonotonicTime sampledAt() const { return state_.sampledAt; }

    // Sets what `who` heeds (an empty test: nothing more). With no test set, every sample reaches the
    // main thread at once, as it is taken. Once any is set, a sample that no test heeds waits on the
    // work queue and reaches the main thread with the next one heeded, or after holdLimit: each in
    // order, applied and told as if it had come alone, so observers still see every sample. Setting a
    // test hands over what waits at once.
    void heed(const std::string& who, Heed test);
    // At quit, so that the last samples reach the history too: has the work queue hand what it holds
    // back to the main queue now, waiting at most `patience` for it. True once it has; the caller then
    // runs the main queue until the samples and their notices have gone through it.
    bool handOver(std::chrono::milliseconds patience);

private:
    using Held = std::vector<std::shared_ptr<const SensorState>>;

    // On the work queue.
    void take();
    void tell();
    // On the main thread: applies held[next] and leaves the rest until its observers have been told.
    void applyInTurn(std::shared_ptr<const Held> held, std::size_t next);
    static bool hiddenIn(const std::string& key, const std::vector<std::string>& hidden,
                         const std::vector<std::string>& shown, const std::set<std::string>& unwired);
    void apply(const SensorState& state);
    void applyHidden();
    bool isHidden(const std::string& key) const;
    static std::string userName(const std::string& key, const SensorNames& names);
    std::vector<std::string> storedKeys(const char* name) const;

    Ports ports_;
    SensorState state_;
    std::deque<Snapshot> history_;
    std::vector<std::string> pinned_;
    std::vector<std::string> hidden_;
    std::vector<std::string> shown_;
    SensorNames names_;
    bool namesFromDrivers_ = false;
    std::string chip_;
    Lifetime lifetime_;
    const Lifetime::Watch alive_ = lifetime_.watch();  // copied on any thread
    std::unique_ptr<Sampler> sampler_;
    // The work queue's own: what it holds back and why, and its copy of what the user hid.
    struct Holding {
        std::map<std::string, Heed> heeds;
        Held held;
        std::shared_ptr<const SensorState> told;
        std::vector<std::string> hidden;
        std::vector<std::string> shown;
        SensorNames names;
    } holding_;
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<TimerSource> timer_;
};

}  // namespace kestrune
