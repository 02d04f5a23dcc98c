/*
 * Serves hwmon readings and battery power as entries of a controller-style key table, and rebuilds
 * that table when chips join. A read goes from a key's entry to the source, which picks the chip,
 * the battery or the constant by the key's source. The entries hold references into both the key
 * table and the source, so those two have to outlive them.
 */
#include "platform/hwmon/hwmon_provider.h"

#include "platform/hwmon/deadline_source.h"
#include "platform/hwmon/libsensors_reader.h"
#include "platform/hwmon/power_supply_reader.h"

namespace kestrune {

namespace {

class MachineSource final : public HwmonSource {
public:
    MachineSource(std::unique_ptr<LibsensorsReader> sensors, PowerSupplyReader batteries)
        : sensors_(std::move(sensors)), batteries_(std::move(batteries)) {}

    std::optional<double> read(const HwmonKey& key) override {
        switch (key.source) {
            case HwmonKey::Source::reading:
                return sensors_->read(key.chip, key.handle);
            case HwmonKey::Source::batteryPower:
                return batteries_.dischargePower();
            case HwmonKey::Source::constant:
                break;
        }
        return key.constant;
    }

    std::string describe(const HwmonKey& key) const override {
        if (key.source == HwmonKey::Source::batteryPower) return "Battery power";
        const auto& chips = sensors_->chips();
        // A constant key, or a chip index past the current list, is described by its own code, so
        // the index below stays in range.
        if (key.source != HwmonKey::Source::reading || key.chip >= chips.size()) return key.key;
        const HwmonChip& chip = chips[key.chip];
        for (const auto& feature : chip.features) {
            // An absent handle is an empty optional, which equals no number, so a fan without a
            // minimum or maximum cannot match by accident. If handle 7 is the maximum of "Exhaust"
            // on applesmc, the result is "applesmc Exhaust maximum".
            if (feature.input == key.handle) return chip.name + " " + feature.label;
            if (feature.min == key.handle) return chip.name + " " + feature.label + " minimum";
            if (feature.max == key.handle) return chip.name + " " + feature.label + " maximum";
        }
        return chip.name;
    }

    std::optional<HwmonKeyTable> rediscover() override {
        // Counted before the new listing, because afterwards the list may include the newcomers.
        // If it grows from 3 chips to 4, the first 3 keep their places and only the fourth is
        // sorted in.
        const std::size_t settled = sensors_->chips().size();
        if (!sensors_->rediscover()) return std::nullopt;
        return HwmonKeyTable::from(sensors_->chips(), batteries_.hasBattery(), settled);
    }

private:
    std::unique_ptr<LibsensorsReader> sensors_;
    PowerSupplyReader batteries_;
};

std::vector<SmcKeyTable::Entry> entries(const HwmonKeyTable& table, HwmonSource& source) {
    std::vector<SmcKeyTable::Entry> out;
    out.reserve(table.keys().size());
    for (const HwmonKey& key : table.keys()) {
        SmcKeyTable::Number value;
        if (key.source == HwmonKey::Source::constant) {
            value = [constant = key.constant]() -> std::optional<double> { return constant; };
        } else {
            // The key is captured by reference to the table's own element, not to a loop copy, so
            // it stays valid after this function returns for as long as the table lives.
            value = [&source, &key] { return source.read(key); };
        }
        out.push_back(SmcKeyTable::Entry::number(key.key, key.type, std::move(value)));
    }
    return out;
}

}  // namespace

// Members initialise in the order the class declares them, so the table and the source exist
// before the entries that refer to them, and are destroyed after them.
HwmonProvider::HwmonProvider(HwmonKeyTable table, std::unique_ptr<HwmonSource> source)
    : table_(std::make_unique<const HwmonKeyTable>(std::move(table))),
      source_(std::move(source)),
      keys_(std::make_unique<SmcKeyTable>(entries(*table_, *source_))) {}

// The exchange clears the flag before the chips are listed, so a change reported during the
// listing sets it again for the next call. With no flag set, only a periodic call without a
// watcher goes on.
bool HwmonProvider::refresh(bool periodic) {
    // A watcher that tells every change leaves the periodic discovery nothing to find in the chips.
    if (!changed_.exchange(false) && !(periodic && !watched_)) return false;
    auto table = source_->rediscover();
    if (!table) return false;
    // The old entries read the old table's keys in place: they go first.
    keys_.reset();
    table_ = std::make_unique<const HwmonKeyTable>(std::move(*table));
    keys_ = std::make_unique<SmcKeyTable>(entries(*table_, *source_));
    return true;
}

SensorDescriptionMap HwmonProvider::describe() {
    SensorDescriptionMap out;
    for (const HwmonKey& key : table_->keys())
        if (!key.name.empty()) out.emplace(key.key, SensorDescription{key.name, key.unwiredFrom});
    return out;
}

std::unique_ptr<HwmonProvider> makeHwmonProvider(const HwmonOptions& options) {
    auto sensors = LibsensorsReader::open(options.sensorsConfig);
    if (!sensors) return nullptr;
    PowerSupplyReader batteries(options.powerSupplyRoot);
    // Built before the readers are moved into the source below, since it needs both.
    auto table = HwmonKeyTable::from(sensors->chips(), batteries.hasBattery());
    if (!table.hasSensor()) return nullptr;
    return std::make_unique<HwmonProvider>(
        std::move(table), std::make_unique<DeadlineSource>(
                              std::make_shared<MachineSource>(std::move(sensors), std::move(batteries))));
}

}  // namespace kestrune
