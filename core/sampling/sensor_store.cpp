#include "core/sampling/sensor_store.h"

#include <algorithm>
#include <chrono>
#include <future>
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
      chip_(chipName(ports.systemInfo)),
      sampler_(std::make_unique<Sampler>(ports.sources)),
      queue_(ports.dispatch.makeSerialQueue(queueLabel, QualityOfService::utility)) {
    if (auto stored = ports_.defaults.stringArray(pinnedSensorsKey)) pinned_ = usablePins(*stored);
    hidden_ = storedKeys(hiddenSensorsKey);
    shown_ = storedKeys(shownSensorsKey);

    names_ = StoredSensorNames::read(ports_.defaults);

    holding_.hidden = hidden_;
    holding_.shown = shown_;
    holding_.names = names_;

    timer_ = queue_->makeTimer();
    timer_->schedule(std::chrono::nanoseconds{0}, sampleInterval, sampleLeeway);
    // On the work queue, with the ports, the sampler and what is held back only: the destructor ends
    // the lifetime, then cancels the timer and joins the queue before they go, so a tick already
    // running is sound; a tick after that, and a state whose main-thread task runs after the store is
    // gone, do nothing.
    timer_->setEventHandler(alive_.guard([this] { take(); }));
    timer_->resume();
}

void SensorStore::take() {
    auto state = std::make_shared<SensorState>(
        SensorState::of(sampler_->sample(), ports_.clock.now(), ports_.systemInfo.thermalState()));
    state->sampledAt = ports_.clock.uptime();
    for (Sensor& sensor : state->sensors) {
        sensor.hidden = hiddenIn(sensor.key, holding_.hidden, holding_.shown, state->unwired);
        sensor.userName = userName(sensor.key, holding_.names);
    }
    for (Fan& fan : state->fans)
        if (!fan.key.empty()) fan.userName = userName(fan.key, holding_.names);
    holding_.held.push_back(state);

    bool now = holding_.heeds.empty() || !holding_.told ||
               state->sampledAt - holding_.held.front()->sampledAt >= holdLimit;
    for (auto it = holding_.heeds.begin(); !now && it != holding_.heeds.end(); ++it)
        now = it->second(*holding_.told, *state);
    if (now) tell();
}

void SensorStore::tell() {
    if (holding_.held.empty()) return;
    holding_.told = holding_.held.back();
    auto held = std::make_shared<const Held>(std::move(holding_.held));
    holding_.held.clear();
    ports_.dispatch.asyncMain(alive_.guard([this, held] { applyInTurn(held, 0); }));
}

void SensorStore::applyInTurn(std::shared_ptr<const Held> held, std::size_t next) {
    apply(*(*held)[next]);
    // Observers read the store when their notice runs, later on the main queue: the next sample waits
    // behind those notices.
    if (next + 1 < held->size())
        ports_.dispatch.asyncMain(
            alive_.guard([this, held, next] { applyInTurn(std::move(held), next + 1); }));
}

bool SensorStore::handOver(std::chrono::milliseconds patience) {
    auto told = std::make_shared<std::promise<void>>();
    auto done = told->get_future();
    queue_->async(alive_.guard([this, told] {
        tell();
        told->set_value();
    }));
    return done.wait_for(patience) == std::future_status::ready;
}

void SensorStore::heed(const std::string& who, Heed test) {
    queue_->async(alive_.guard([this, who, test = std::move(test)]() mutable {
        if (test)
            holding_.heeds[who] = std::move(test);
        else
            holding_.heeds.erase(who);
        tell();
    }));
}

SensorStore::~SensorStore() {
    lifetime_.end();  // main thread: from here on no queued state is applied
    timer_->cancel();
    timer_.reset();
    queue_.reset();  // joins; a tick in flight finishes with the sampler still alive
}

void SensorStore::apply(const SensorState& state) {
    notifyWillChange();
    state_ = state;
    namesFromDrivers_ =
        std::any_of(state_.sensors.begin(), state_.sensors.end(),
                    [](const Sensor& s) { return !s.name.empty(); }) ||
        std::any_of(state_.fans.begin(), state_.fans.end(), [](const Fan& f) { return !f.name.empty(); });
    applyHidden();
    if (!state_.sensors.empty()) {
        history_.push_back(state_.current);
        while (history_.size() > historyLimit) history_.pop_front();
    }
}

std::vector<std::string> SensorStore::usablePins(const std::vector<std::string>& stored) {
    auto isKey = [](const std::string& key) {
        return !key.empty() && key.size() <= keyLength &&
               std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
    };
    std::vector<std::string> pins;
    for (const auto& key : stored) {
        if (pins.size() == pinLimit) break;
        if (isKey(key) && std::find(pins.begin(), pins.end(), key) == pins.end()) pins.push_back(key);
    }
    return pins;
}

// Marks the hidden sensors and leaves them out of the snapshot, so that they count in no summary.
// The snapshot made on the sampling queue holds every reading, so with nothing hidden (the usual case)
// it stands as it is and no second one is made.
void SensorStore::applyHidden() {
    bool anyHidden = false;
    for (Sensor& sensor : state_.sensors) {
        sensor.hidden = isHidden(sensor.key);
        anyHidden = anyHidden || sensor.hidden;
    }
    if (!anyHidden) return;
    state_.current = Snapshot::ofSensors(state_.current.date, state_.sensors);
}

std::string SensorStore::shortName(const std::string& key) const {
    // Also for a sensor no longer read, whose line the chart may still draw.
    if (std::string name = userName(key, names_); !name.empty()) return name;
    const auto& sensors = state_.sensors;
    auto it =
        std::lower_bound(sensors.begin(), sensors.end(), key,
                         [](const Sensor& sensor, const std::string& k) { return keyOrder(sensor.key, k); });
    if (it != sensors.end() && it->key == key && !it->name.empty()) return it->name;
    return key;
}

bool SensorStore::isHidden(const std::string& key) const {
    return hiddenIn(key, hidden_, shown_, state_.unwired);
}

bool SensorStore::hiddenIn(const std::string& key, const std::vector<std::string>& hidden,
                           const std::vector<std::string>& shown, const std::set<std::string>& unwired) {
    if (hidden.empty() && unwired.empty()) return false;
    auto listed = [&key](const std::vector<std::string>& keys) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    return listed(hidden) || (unwired.count(key) && !listed(shown));
}

// A stored list that does not read as one counts as empty; its entries are taken as plain strings, as
// many as a machine could have sensors, and nothing longer than a key could be.
std::vector<std::string> SensorStore::storedKeys(const char* name) const {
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
    if (!hide && state_.unwired.count(key) && shown_.size() < storedKeyLimit) shown_.push_back(key);
    ports_.defaults.setStringArray(hiddenSensorsKey, hidden_);
    ports_.defaults.setStringArray(shownSensorsKey, shown_);
    queue_->async(alive_.guard([this, hidden = hidden_, shown = shown_]() mutable {
        holding_.hidden = std::move(hidden);
        holding_.shown = std::move(shown);
    }));
    if (state_.sensors.empty()) return;  // nothing read yet
    for (Sensor& sensor : state_.sensors) sensor.hidden = isHidden(sensor.key);
    state_.current = Snapshot::ofSensors(state_.current.date, state_.sensors);
    // The history keeps what was visible when it was taken; only the present changes at once.
    if (!history_.empty() && history_.back().date == state_.current.date) history_.back() = state_.current;
}

bool SensorStore::setName(const std::string& key, const std::string& name) {
    if (!StoredSensorNames::write(ports_.defaults, key, name)) return false;
    SensorNames next = StoredSensorNames::read(ports_.defaults);
    if (next == names_) return true;
    notifyWillChange();
    names_ = std::move(next);
    queue_->async(alive_.guard([this, names = names_]() mutable { holding_.names = std::move(names); }));
    for (Sensor& sensor : state_.sensors) sensor.userName = userName(sensor.key, names_);
    for (Fan& fan : state_.fans)
        if (!fan.key.empty()) fan.userName = userName(fan.key, names_);
    return true;
}

std::string SensorStore::userName(const std::string& key, const SensorNames& names) {
    if (names.empty()) return {};
    auto it = names.find(key);
    return it == names.end() ? std::string() : it->second;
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
