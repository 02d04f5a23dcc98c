#pragma once
// What the machine's hwmon chips offer as a sensor source: each temperature, fan and the controller's
// system power, with its identity, group, the driver's name and the controller key it has, in an order
// that does not depend on how the kernel numbered the hwmon folders. A pure function of what libsensors
// reported, so the same sensor keeps the same identity across boots and hardware changes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hwmon/hwmon_chip.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

struct HwmonOffer {
    // Where an offered reading is read: the chip, by its place in the chips given, and the reader's
    // handle of the value.
    struct Place {
        std::size_t chip = 0;
        int handle = 0;
    };
    std::vector<OfferedSensor> sensors;
    std::vector<Place> places;  // one per sensor

    // The first `settled` chips keep the order they are given in: they were served before, in that
    // order, and a chip that joins later is offered after them, so it never takes a key another chip had.
    static HwmonOffer of(const std::vector<HwmonChip>& chips, std::size_t settled = 0);
    // The order chips are offered in: the first `settled` chips as they are, then the others in an order
    // that does not depend on how the kernel numbered the hwmon folders: controllers first (their fans
    // are the controller's own), then by name and by the device behind the chip.
    static std::vector<std::size_t> stableOrder(const std::vector<HwmonChip>& chips, std::size_t settled = 0);
};

// One key earlier versions served in terms of the chips, when the hwmon chips and the battery were the
// machine's only sources: kept to pin down the allocation that settings and history are upgraded from.
struct HwmonKey {
    enum class Source {
        constant,      // "FNum": `constant`
        reading,       // one value of one chip: `chip`, `handle`
        batteryPower,  // the system battery's discharge power, absent while on mains
    };

    std::string key;   // four characters
    std::string type;  // "flt", "sp78", "fpe2" or "ui8"
    Source source = Source::constant;
    double constant = 0;
    std::size_t chip = 0;  // index into the chips the table was made from
    int handle = 0;        // the chip reader's handle of the value
    std::string name{};    // for a key made up here: the driver's name of the sensor
    std::optional<double> unwiredFrom{};
};

class HwmonKeyTable {
public:
    HwmonKeyTable() = default;
    // `batteryPower`: whether the machine has a system battery whose discharge power can be read; it
    // stands in for the controller's system power where no controller reports one.
    static HwmonKeyTable from(const std::vector<HwmonChip>& chips, bool batteryPower,
                              std::size_t settled = 0);

    // Sorted by code, as a controller keeps its table.
    const std::vector<HwmonKey>& keys() const { return keys_; }
    const HwmonKey* find(std::string_view key) const;
    // Whether the table serves anything beyond "FNum".
    bool hasSensor() const { return keys_.size() > 1; }

private:
    std::vector<HwmonKey> keys_;
};

}  // namespace kestrune
