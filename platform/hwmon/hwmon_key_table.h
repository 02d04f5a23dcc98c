#pragma once
// The machine's hwmon sensors as a controller's key table: which four-character key each temperature,
// fan reading and the system power is served under, in which of the controller's types. Made by a pure
// function of what libsensors reported, so the same sensor keeps the same key across boots whatever
// numbers the kernel gives the hwmon folders.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hwmon/hwmon_chip.h"

namespace kestrune {

struct HwmonKey {
    enum class Source {
        constant,      // "#KEY" and "FNum": `constant`
        reading,       // one value of one chip: `chip`, `handle`
        batteryPower,  // the system battery's discharge power, absent while on mains
    };

    std::string key;         // four characters
    std::uint32_t code = 0;  // the key's four-character code
    std::string type;        // "flt", "sp78", "fpe2", "ui8" or "ui32"
    Source source = Source::constant;
    double constant = 0;
    std::size_t chip = 0;  // index into the chips the table was made from
    int handle = 0;        // the chip reader's handle of the value
};

class HwmonKeyTable {
public:
    // Fans past this many would need five-character keys, which the controller cannot tell apart.
    static constexpr int maxFans = 10;

    HwmonKeyTable() = default;
    // `batteryPower`: whether the machine has a system battery whose discharge power can be read; it
    // stands in for the controller's system power where no controller reports one.
    static HwmonKeyTable from(const std::vector<HwmonChip>& chips, bool batteryPower);

    // Sorted by code, as a controller keeps its table; "#KEY" is one of them.
    const std::vector<HwmonKey>& keys() const { return keys_; }
    const HwmonKey* find(std::uint32_t code) const;
    // Whether the table serves anything beyond "#KEY" and "FNum".
    bool hasSensor() const { return keys_.size() > 2; }

    // Value bytes of `value` in the controller's `type`; none for an absent value or one the type
    // cannot hold (a fixed-point type would saturate into a plausible-looking reading). "flt" keeps a
    // reading's rounding to one decimal (see awayFromZero).
    static std::optional<std::vector<std::uint8_t>> encode(std::string_view type,
                                                           std::optional<double> value);
    static std::uint32_t dataSize(std::string_view type);

private:
    std::vector<HwmonKey> keys_;
};

}  // namespace kestrune
