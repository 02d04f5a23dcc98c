#include "platform/hwmon/libsensors_source.h"

namespace kestrune {

LibsensorsSource::LibsensorsSource(std::unique_ptr<LibsensorsReader> reader) : reader_(std::move(reader)) {
    offerChips();
}

// The reader keeps its chips in the order they are offered in, newcomers last.
void LibsensorsSource::offerChips() {
    const auto& chips = reader_->chips();
    offer_ = HwmonOffer::of(chips, chips.size());
    asleep_ = std::make_unique<std::atomic<bool>[]>(chips.size());
    lookAtDevices();
}

void LibsensorsSource::lookAtDevices() {
    for (std::size_t chip = 0; chip < reader_->chips().size(); ++chip) asleep_[chip] = reader_->asleep(chip);
}

bool LibsensorsSource::asleep(std::size_t sensor) const {
    return asleep_[offer_.places[sensor].chip];
}

std::optional<double> LibsensorsSource::read(std::size_t sensor) {
    const auto& place = offer_.places[sensor];
    if (asleep_[place.chip]) return std::nullopt;
    return reader_->read(place.chip, place.handle);
}

std::string LibsensorsSource::describe(std::size_t sensor) const {
    const auto& place = offer_.places[sensor];
    const HwmonChip& chip = reader_->chips()[place.chip];
    // A drive is known by its model, which its temperature's name holds.
    if (!chip.model.empty() && offer_.sensors[sensor].kind == OfferedSensor::Kind::temperature)
        return offer_.sensors[sensor].name;
    for (const auto& feature : chip.features) {
        if (feature.input == place.handle) return chip.name + " " + feature.label;
        if (feature.min == place.handle) return chip.name + " " + feature.label + " minimum";
        if (feature.max == place.handle) return chip.name + " " + feature.label + " maximum";
    }
    return chip.name;
}

bool LibsensorsSource::rediscover() {
    if (!reader_->rediscover()) return false;
    offerChips();
    return true;
}

}  // namespace kestrune
