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
      sampler_(std::make_unique<Sampler>(ports.iokit, ports.stalledReads)),
      queue_(ports.dispatch.makeSerialQueue(queueLabel, QualityOfService::utility)) {
    if (auto stored = ports_.defaults.stringArray(pinnedSensorsKey)) pinned_ = usablePins(*stored);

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
    current_ = Snapshot(ports_.clock.now(), result.readings);
    // Readings are a std::map, so they already come in ascending byte order of their keys, the order
    // the list is kept in (digits before upper case before lower case).
    sensors_.clear();
    sensors_.reserve(result.readings.size());
    for (const auto& [key, value] : result.readings) sensors_.push_back(Sensor{key, value});
    fans_ = result.fans;
    systemPower_ = result.systemPower;
    errorMessage_ = result.error;
    thermalState_ = ports_.systemInfo.thermalState();
    if (!result.readings.empty()) {
        history_.push_back(current_);
        while (history_.size() > historyLimit) history_.pop_front();
    }
}

std::vector<std::string> SensorStore::usablePins(const std::vector<std::string>& stored) {
    auto isKey = [](const std::string& key) {
        return key.size() == 4 &&
               std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
    };
    std::vector<std::string> pins;
    for (const auto& key : stored) {
        if (pins.size() == pinLimit) break;
        if (isKey(key) && std::find(pins.begin(), pins.end(), key) == pins.end()) pins.push_back(key);
    }
    return pins;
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
