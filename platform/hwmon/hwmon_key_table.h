#pragma once
// Which four-character key each of the machine's hwmon temperatures, fan readings and the system power
// is served under, in which of the controller's types. Made by a pure function of what libsensors
// reported, so the same sensor keeps the same key across boots whatever numbers the kernel gives the
// hwmon folders. The provider serves it through the same key table as the simulated machine.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hwmon/hwmon_chip.h"

namespace kestrune {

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
    // For a key made up here: the driver's name of the sensor ("Core 0", "SYSTIN · nct6798", "Fan 7"),
    // and for a board input that may float, the first reading from which it counts as unwired.
    std::string name{};
    std::optional<double> unwiredFrom{};
};

class HwmonKeyTable {
public:
    // Fans past this many would need five-character keys, which the controller cannot tell apart.
    static constexpr int maxFans = 10;

    HwmonKeyTable() = default;
    // `batteryPower`: whether the machine has a system battery whose discharge power can be read; it
    // stands in for the controller's system power where no controller reports one.
    // The first `settled` chips keep the order they are given in: they were served before, in that order,
    // and a chip that joins later is numbered after them, so it never takes a key another chip had.
    static HwmonKeyTable from(const std::vector<HwmonChip>& chips, bool batteryPower,
                              std::size_t settled = 0);
    // The order keys are numbered in: the first `settled` chips as they are, then the others in an order
    // that does not depend on how the kernel numbered the hwmon folders: controllers first (their fans
    // are the controller's own), then by name and by the device behind the chip.
    static std::vector<std::size_t> stableOrder(const std::vector<HwmonChip>& chips, std::size_t settled = 0);

    // Sorted by code, as a controller keeps its table; the key table that serves them adds "#KEY".
    const std::vector<HwmonKey>& keys() const { return keys_; }
    const HwmonKey* find(std::string_view key) const;
    // Whether the table serves anything beyond "FNum".
    bool hasSensor() const { return keys_.size() > 1; }

private:
    std::vector<HwmonKey> keys_;
};

}  // namespace kestrune
