/*
 * Presents the reader's chips as one flat list of sensors, in which a sensor's place gives its
 * chip and its handle there. lookAtDevices() refreshes a sleep flag per chip, and read(), readAt()
 * and asleep() go by that flag without looking at the device, so their answers are as fresh as the
 * last look. offerChips() builds the offer, the flags and the kept readings together, because they
 * share the same chip and sensor numbering.
 */
#include "platform/hwmon/libsensors_source.h"

#include "platform/clock/system_clock.h"

namespace kestrune {

LibsensorsSource::LibsensorsSource(std::unique_ptr<LibsensorsReader> reader,
                                   std::shared_ptr<const Clock> clock)
    : reader_(std::move(reader)), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
    offerChips();
}

// The reader keeps its chips in the order they are offered in, newcomers last.
void LibsensorsSource::offerChips() {
    const auto& chips = reader_->chips();
    offer_ = HwmonOffer::of(chips, chips.size());
    asleep_ = std::make_unique<std::atomic<bool>[]>(chips.size());
    // Every reading of a GPU chip whose device can sleep, once one of its temperatures files under GPU.
    std::vector<bool> spacedChip(chips.size(), false);
    for (std::size_t i = 0; i < offer_.sensors.size(); ++i) {
        const std::size_t chip = offer_.places[i].chip;
        if (offer_.sensors[i].kind == OfferedSensor::Kind::temperature &&
            offer_.sensors[i].group == SensorGroup::gpu && chips[chip].runtimePower)
            spacedChip[chip] = true;
    }
    {
        std::lock_guard lock(keptMutex_);
        kept_.assign(offer_.sensors.size(), Kept{});
        for (std::size_t i = 0; i < kept_.size(); ++i) kept_[i].spaced = spacedChip[offer_.places[i].chip];
    }
    // The new flags start out false, so without this look a sleeping chip would pass for awake
    // until the next one.
    lookAtDevices();
}

void LibsensorsSource::lookAtDevices() {
    for (std::size_t chip = 0; chip < reader_->chips().size(); ++chip) asleep_[chip] = reader_->asleep(chip);
    // What a device read before it slept is not what it reads once it wakes: read it at once then.
    std::lock_guard lock(keptMutex_);
    // Kept{true} keeps the spacing but drops time and value; with no time, read() goes to the
    // reader again and readAt() gives none.
    for (std::size_t i = 0; i < kept_.size(); ++i)
        if (kept_[i].spaced && asleep_[offer_.places[i].chip]) kept_[i] = Kept{true};
}

std::optional<std::int64_t> LibsensorsSource::readAt(std::size_t sensor) const {
    std::lock_guard lock(keptMutex_);
    const Kept& kept = kept_[sensor];
    // A sensor that is not spaced has no date, since its reads are never kept.
    if (!kept.spaced || !kept.when || asleep_[offer_.places[sensor].chip]) return std::nullopt;
    return kept.at;
}

bool LibsensorsSource::asleep(std::size_t sensor) const {
    return asleep_[offer_.places[sensor].chip];
}

std::optional<double> LibsensorsSource::read(std::size_t sensor) {
    const auto& place = offer_.places[sensor];
    if (asleep_[place.chip]) return std::nullopt;
    bool spaced = false;
    {
        std::lock_guard lock(keptMutex_);
        const Kept& kept = kept_[sensor];
        spaced = kept.spaced;
        // A kept failure counts as well: after a read that gave none, none is served until the
        // interval is over.
        if (spaced && kept.when && clock_->uptime() - *kept.when < spacedReadInterval) return kept.value;
    }
    // Read without holding the lock, so that a read that hangs does not block readAt() or
    // lookAtDevices() on the mutex.
    auto value = reader_->read(place.chip, place.handle);
    if (spaced) {
        std::lock_guard lock(keptMutex_);
        kept_[sensor] =
            Kept{true, clock_->uptime(), static_cast<std::int64_t>(clock_->now().unixSeconds()), value};
    }
    return value;
}

std::string LibsensorsSource::describe(std::size_t sensor) const {
    const auto& place = offer_.places[sensor];
    const HwmonChip& chip = reader_->chips()[place.chip];
    // A drive is known by its model, which its temperature's name holds.
    if (!chip.model.empty() && offer_.sensors[sensor].kind == OfferedSensor::Kind::temperature)
        return offer_.sensors[sensor].name;
    // A channel the chip does not have is an empty optional, which equals no handle.
    for (const auto& feature : chip.features) {
        if (feature.input == place.handle) return chip.name + " " + feature.label;
        if (feature.min == place.handle) return chip.name + " " + feature.label + " minimum";
        if (feature.max == place.handle) return chip.name + " " + feature.label + " maximum";
    }
    return chip.name;
}

bool LibsensorsSource::rediscover() {
    // Without a newcomer the sensor numbering and the kept readings stay valid; with one, both are
    // made anew and spacing starts over.
    if (!reader_->rediscover()) return false;
    offerChips();
    return true;
}

}  // namespace kestrune
