#pragma once
// What the emulated AppleSMC user client serves: a table of keys, each with its info and its value
// bytes as the controller stores them. The simulated machine and the machine's own hwmon sensors are
// providers. Called only from the thread that makes exchanges (the sampling queue), never concurrently.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/smc/smc_key_info.h"

namespace kestrune {

class SmcKeyProvider {
public:
    virtual ~SmcKeyProvider() = default;

    // How many keys the table holds; the table serves "#KEY" itself, counted here like any other key.
    virtual std::uint32_t keyCount() = 0;
    // The key code at `index` (0 .. keyCount()-1), or none for an index outside the table.
    virtual std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) = 0;
    // None for a key the table does not hold.
    virtual std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) = 0;
    // The value's bytes (at most 32), or none when the key is unknown or does not answer right now.
    virtual std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) = 0;
};

}  // namespace kestrune
