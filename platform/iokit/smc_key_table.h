#pragma once
// A key provider built from a fixed list of keys, each with its type and a callback that produces its
// value when read. The table serves "#KEY" itself, first in index order, unless the list has it.
// Callbacks run on the thread that makes exchanges.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/iokit/smc_key_provider.h"

namespace kestrune {

class SmcKeyTable : public SmcKeyProvider {
public:
    // No value: the key exists but does not answer this time.
    using Bytes = std::function<std::optional<std::vector<std::uint8_t>>()>;
    using Number = std::function<std::optional<double>()>;

    struct Entry {
        std::string name;  // up to four characters; shorter names are padded with spaces
        std::string type;  // likewise ("ui8" is served as "ui8 ")
        std::uint32_t size = 0;
        Bytes value;
        std::uint8_t attributes = 0;

        // A numeric key in one of the controller's own types ("flt", "sp78", "fpe2", "fp88", "ui8",
        // "ui16", "ui32"), encoded by encode() at every read.
        static Entry number(std::string name, std::string_view type, Number value);
        static Entry flt(std::string name, Number value);
        static Entry sp78(std::string name, Number value);
        static Entry fpe2(std::string name, Number value);
        static Entry fp88(std::string name, Number value);
        static Entry ui8(std::string name, Number value);
        static Entry ui16(std::string name, Number value);
        static Entry ui32(std::string name, Number value);
        // A fixed text in a type this system does not decode ("ch8*").
        static Entry text(std::string name, std::string value);
    };

    explicit SmcKeyTable(std::vector<Entry> entries);
    SmcKeyTable(const SmcKeyTable&) = delete;  // the served "#KEY" refers to this table
    SmcKeyTable& operator=(const SmcKeyTable&) = delete;

    // Value bytes of `value` in a numeric `type`; none for a type this table does not serve and for a
    // value the type cannot hold: saturating would turn a sensor's absurd reading into a plausible one
    // (an sp78 key would say 127.99), so such a key does not answer, as a controller key that stops
    // answering. Integers are rounded. "flt" keeps a reading's rounding to one decimal.
    static std::optional<std::vector<std::uint8_t>> encode(std::string_view type, double value);

    std::uint32_t keyCount() override { return static_cast<std::uint32_t>(entries_.size()); }
    std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) override;
    std::optional<SMCKeyInfo> keyInfo(std::uint32_t key) override;
    std::optional<std::vector<std::uint8_t>> readValue(std::uint32_t key) override;

private:
    struct Key {
        std::uint32_t code;
        SMCKeyInfo info;
        Bytes value;
    };
    const Key* find(std::uint32_t code) const;

    std::vector<Key> entries_;
    std::unordered_map<std::uint32_t, std::size_t> byCode_;  // the first entry of a code wins
};

}  // namespace kestrune
