#include "platform/hwmon/hwmon_provider.h"

#include "platform/hwmon/deadline_source.h"
#include "platform/hwmon/libsensors_reader.h"
#include "platform/hwmon/power_supply_reader.h"
#include "platform/iokit/smc_encode.h"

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
        if (key.source != HwmonKey::Source::reading || key.chip >= chips.size()) return key.key;
        const HwmonChip& chip = chips[key.chip];
        for (const auto& feature : chip.features) {
            if (feature.input == key.handle) return chip.name + " " + feature.label;
            if (feature.min == key.handle) return chip.name + " " + feature.label + " minimum";
            if (feature.max == key.handle) return chip.name + " " + feature.label + " maximum";
        }
        return chip.name;
    }

private:
    std::unique_ptr<LibsensorsReader> sensors_;
    PowerSupplyReader batteries_;
};

}  // namespace

HwmonProvider::HwmonProvider(HwmonKeyTable table, std::unique_ptr<HwmonSource> source)
    : table_(std::move(table)), source_(std::move(source)) {}

std::uint32_t HwmonProvider::keyCount() {
    return static_cast<std::uint32_t>(table_.keys().size());
}

std::optional<std::uint32_t> HwmonProvider::keyAtIndex(std::uint32_t index) {
    if (index >= table_.keys().size()) return std::nullopt;
    return table_.keys()[index].code;
}

std::optional<SmcKeyProvider::KeyInfo> HwmonProvider::keyInfo(std::uint32_t key) {
    const HwmonKey* entry = table_.find(key);
    if (!entry) return std::nullopt;
    return KeyInfo{HwmonKeyTable::dataSize(entry->type), smc_encode::code(entry->type), 0};
}

std::optional<std::vector<std::uint8_t>> HwmonProvider::readValue(std::uint32_t key) {
    const HwmonKey* entry = table_.find(key);
    if (!entry) return std::nullopt;
    std::optional<double> value = entry->source == HwmonKey::Source::constant
                                      ? std::optional<double>(entry->constant)
                                      : source_->read(*entry);
    return HwmonKeyTable::encode(entry->type, value);
}

std::unique_ptr<HwmonProvider> makeHwmonProvider(const HwmonOptions& options) {
    auto sensors = LibsensorsReader::open(options.sensorsConfig);
    if (!sensors) return nullptr;
    PowerSupplyReader batteries(options.powerSupplyRoot);
    auto table = HwmonKeyTable::from(sensors->chips(), batteries.hasBattery());
    if (!table.hasSensor()) return nullptr;
    return std::make_unique<HwmonProvider>(
        std::move(table), std::make_unique<DeadlineSource>(
                              std::make_shared<MachineSource>(std::move(sensors), std::move(batteries))));
}

}  // namespace kestrune
