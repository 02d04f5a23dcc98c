#include "core/sampling/sensor_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/sampling/sampler.h"

namespace kestrune {

namespace {
constexpr const char* queueLabel = "kestrune.smc";
constexpr auto sampleInterval = std::chrono::seconds(2);
constexpr auto sampleLeeway = std::chrono::milliseconds(500);

// The processor's name without the maker's word: "Apple M2 Pro" gives "M2 Pro".
std::string chipName(SystemInfo& info) {
    static constexpr const char* name = "machdep.cpu.brand_string";
    std::size_t length = 0;
    info.sysctlByName(name, nullptr, &length);  // the result says nothing the length does not
    if (length < 1) return "Apple silicon";
    std::string bytes(length, '\0');
    info.sysctlByName(name, bytes.data(), &length);
    std::string brand(bytes.c_str());  // up to the first zero byte

    // One pass, left to right: removing a word never joins its neighbours into a new one to remove.
    static constexpr std::string_view maker = "Apple ";
    std::string chip;
    chip.reserve(brand.size());
    for (std::size_t i = 0; i < brand.size();) {
        if (std::string_view(brand).substr(i, maker.size()) == maker) {
            i += maker.size();
        } else {
            chip += brand[i++];
        }
    }
    return chip;
}
}  // namespace

SensorStore::SensorStore(Ports ports)
    : ports_(ports),
      current_(Snapshot::empty()),
      thermalState_(ports.systemInfo.thermalState()),
      chip_(chipName(ports.systemInfo)),
      sampler_(std::make_unique<Sampler>(ports.iokit, ports.descriptions)),
      queue_(ports.dispatch.makeSerialQueue(queueLabel, QualityOfService::utility)) {
    if (auto stored = ports_.defaults.stringArray(pinnedSensorsKey)) pinned_ = std::move(*stored);
    hidden_ = storedKeys(hiddenSensorsKey);
    shown_ = storedKeys(shownSensorsKey);

    lifetime_ = std::make_shared<char>();
    timer_ = queue_->makeTimer();
    timer_->schedule(std::chrono::nanoseconds{0}, sampleInterval, sampleLeeway);
    // On the work queue. The store is held weakly: its destructor cancels the timer and joins the queue
    // before the sampler goes, so the sampler is sound for a tick already running; a tick after that,
    // and a result whose main-thread task runs after the store is gone, do nothing.
    timer_->setEventHandler([alive = std::weak_ptr<void>(lifetime_), sampler = sampler_.get(),
                             &dispatch = ports_.dispatch, self = this] {
        if (alive.expired()) return;
        auto result = sampler->sample();
        dispatch.asyncMain([alive, self, result = std::move(result)] {
            if (!alive.expired()) self->apply(result);
        });
    });
    timer_->resume();
}

SensorStore::~SensorStore() {
    lifetime_.reset();  // main thread: from here on no queued result is applied
    timer_->cancel();
    timer_.reset();
    queue_.reset();  // joins; a tick in flight finishes with the sampler still alive
}

void SensorStore::apply(const SampleResult& result) {
    notifyWillChange();
    unwired_ = result.unwired;
    descriptions_ = result.descriptions;
    namesFromDrivers_ = descriptions_ && !descriptions_->empty();
    rebuildCurrent(ports_.clock.now(), result.readings);
    fans_ = result.fans;
    systemPower_ = result.systemPower;
    errorMessage_ = result.error;
    thermalState_ = ports_.systemInfo.thermalState();
    if (!result.readings.empty()) {
        history_.push_back(current_);
        while (history_.size() > historyLimit) history_.pop_front();
    }
}

// The snapshot of the visible readings, and the list of every sensor with its name and whether it is
// hidden.
void SensorStore::rebuildCurrent(Date date, Readings readings) {
    // Readings are a std::map, so they already come in ascending byte order of their keys, the order
    // the list is kept in (digits before upper case before lower case).
    sensors_.clear();
    sensors_.reserve(readings.size());
    for (const auto& [key, value] : readings) {
        Sensor sensor{key, value, {}, isHidden(key)};
        if (descriptions_) {
            if (auto it = descriptions_->find(key); it != descriptions_->end()) sensor.name = it->second.name;
        }
        sensors_.push_back(std::move(sensor));
    }
    for (const Sensor& sensor : sensors_)
        if (sensor.hidden) readings.erase(sensor.key);
    current_ = Snapshot(date, std::move(readings));
}

std::string SensorStore::shortName(const std::string& key) const {
    auto it = std::lower_bound(sensors_.begin(), sensors_.end(), key,
                               [](const Sensor& sensor, const std::string& k) { return sensor.key < k; });
    if (it != sensors_.end() && it->key == key && !it->name.empty()) return it->name;
    return key;
}

bool SensorStore::isHidden(const std::string& key) const {
    auto listed = [&key](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    return listed(hidden_) || (unwired_.count(key) && !listed(shown_));
}

// A stored list that does not read as one counts as empty; its entries are taken as plain strings, as
// many as a machine could have sensors, and nothing longer than a key could be.
std::vector<std::string> SensorStore::storedKeys(const char* name) const {
    static constexpr std::size_t keyLength = 32;
    auto stored = ports_.defaults.stringArray(name);
    std::vector<std::string> keys;
    if (!stored) return keys;
    for (std::size_t i = 0; i < stored->size() && i < storedKeyLimit; ++i) {
        auto& key = (*stored)[i];
        if (!key.empty() && key.size() <= keyLength) keys.push_back(std::move(key));
    }
    return keys;
}

void SensorStore::setHidden(const std::string& key, bool hide) {
    notifyWillChange();
    std::erase(hidden_, key);
    std::erase(shown_, key);
    if (hide && hidden_.size() < storedKeyLimit) hidden_.push_back(key);
    // Shown again while presumed unwired: remembered, so that the next start does not hide it again.
    if (!hide && unwired_.count(key) && shown_.size() < storedKeyLimit) shown_.push_back(key);
    ports_.defaults.setStringArray(hiddenSensorsKey, hidden_);
    ports_.defaults.setStringArray(shownSensorsKey, shown_);
    if (sensors_.empty()) return;  // nothing read yet
    Readings all;
    for (const Sensor& sensor : sensors_) all.emplace(sensor.key, sensor.value);
    rebuildCurrent(current_.date, std::move(all));
    // The history keeps what was visible when it was taken; only the present changes at once.
    if (!history_.empty() && history_.back().date == current_.date) history_.back() = current_;
}

void SensorStore::setPinned(const std::string& key, bool pin) {
    std::vector<std::string> next;
    if (pin) {
        if (std::find(pinned_.begin(), pinned_.end(), key) != pinned_.end()) return;
        if (pinned_.size() >= pinLimit) return;
        next = pinned_;
        next.push_back(key);
    } else {
        // Assigned even when the key was not pinned: observers hear of it and the list is saved again.
        next = pinned_;
        std::erase(next, key);
    }
    notifyWillChange();
    pinned_ = std::move(next);
    ports_.defaults.setStringArray(pinnedSensorsKey, pinned_);
}

std::optional<double> SensorStore::peak(std::optional<double> Snapshot::*field) const {
    std::optional<double> best;
    for (const auto& snapshot : history_) {
        const auto& value = snapshot.*field;
        if (value && (!best || *value > *best)) best = value;
    }
    return best;
}

}  // namespace kestrune
