#include "core/smc/smc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kestrune {

namespace {

constexpr const char* kServiceName = "AppleSMC";
constexpr const char* kFallbackServiceName = "AppleSMCKeysEndpoint";

bool isTemperatureType(std::string_view type) {
    return type == "flt" || type == "sp78" || type == "fpe2" || type == "fp88";
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::uint16_t bigEndian16(std::span<const std::uint8_t> b) {
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

// A count reported by the controller as a double: the whole part, with no value, negatives and NaN
// counting as 0 and anything above `bound` cut to it.
template <typename Int>
Int boundedCount(std::optional<double> value, Int bound) {
    if (!value || !(*value >= 1)) return 0;
    if (*value >= static_cast<double>(bound)) return bound;
    return static_cast<Int>(*value);
}

// Appends the UTF-8 sequence that starts at text[i] if it is well formed, or U+FFFD for its longest
// ill-formed prefix (at least one byte), and returns how many bytes were taken.
std::size_t appendUtf8(const std::uint8_t* text, std::size_t size, std::size_t i, std::string& out) {
    std::uint8_t lead = text[i];
    if (lead < 0x80) {
        out.push_back(static_cast<char>(lead));
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    std::size_t taken = 1;
    while (length != 0 && taken < length && i + taken < size) {
        std::uint8_t next = text[i + taken];
        bool ok = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!ok) break;
        ++taken;
    }
    if (length != 0 && taken == length) {
        out.append(reinterpret_cast<const char*>(text + i), length);
    } else {
        out.append("\xEF\xBF\xBD");
    }
    return taken;
}

}  // namespace

std::variant<std::unique_ptr<SMC>, SMCError> SMC::open(IOKit& iokit) {
    io_service_t service = iokit.getMatchingService(iokit.serviceMatching(kServiceName));
    if (service == 0) service = iokit.getMatchingService(iokit.serviceMatching(kFallbackServiceName));
    if (service == 0) return SMCError::notFound();

    io_connect_t connection = 0;
    kern_return_t result = iokit.serviceOpen(service, 0, &connection);
    iokit.objectRelease(service);
    if (result != kIOReturnSuccess) return SMCError::openFailed(result);
    auto smc = std::unique_ptr<SMC>(new SMC(iokit, connection));
    if (!smc->recordSizeMatches()) return SMCError::layout();  // closed as it goes
    return smc;
}

// The record is a wire format: every value read through a service that answers with records of another
// size would be cut or shifted. The key count's info is what discovery asks for first, so the answer is
// kept and the check costs no exchange over the client's life.
bool SMC::recordSizeMatches() {
    SMCKeyData input{};
    input.key = fourCC("#KEY");
    input.command = static_cast<std::uint8_t>(SMCCommand::readKeyInfo);
    const Exchange answer = exchange(input);
    if (answer.result != kIOReturnSuccess) return true;  // a failed exchange tells nothing of the layout
    if (answer.outputSize != sizeof(SMCKeyData)) return false;
    if (answer.output.result == 0) remember(input.key, answer.output);
    return true;
}

SMC::~SMC() {
    if (connection_ != 0) iokit_.serviceClose(connection_);
}

std::uint32_t SMC::fourCC(std::string_view name) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < name.size() && i < 4; ++i) {
        code = code << 8 | static_cast<std::uint8_t>(name[i]);
    }
    return code;
}

std::string SMC::string(std::uint32_t code) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(code >> 24),
                                   static_cast<std::uint8_t>(code >> 16),
                                   static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    std::string text;
    text.reserve(4);
    for (std::size_t i = 0; i < 4;) i += appendUtf8(bytes, 4, i, text);
    return text;
}

std::optional<double> SMC::decode(std::string_view type, std::span<const std::uint8_t> bytes) {
    type = trimBlanks(type);
    auto needs = [&](std::size_t n) { return bytes.size() >= n; };
    if (type == "flt") {
        if (!needs(4)) return std::nullopt;
        std::uint32_t bits =
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return static_cast<double>(std::bit_cast<float>(bits));
    }
    if (type == "ui8") {
        if (!needs(1)) return std::nullopt;
        return bytes[0];
    }
    if (type == "ui16") {
        if (!needs(2)) return std::nullopt;
        return bigEndian16(bytes);
    }
    if (type == "ui32") {
        if (!needs(4)) return std::nullopt;
        return static_cast<double>(static_cast<std::uint32_t>(bytes[0]) << 24 |
                                   static_cast<std::uint32_t>(bytes[1]) << 16 |
                                   static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3]);
    }
    if (type == "sp78") {
        if (!needs(2)) return std::nullopt;
        return static_cast<std::int16_t>(bigEndian16(bytes)) / 256.0;
    }
    if (type == "fpe2") {
        if (!needs(2)) return std::nullopt;
        return bigEndian16(bytes) / 4.0;
    }
    if (type == "fp88") {
        if (!needs(2)) return std::nullopt;
        return bigEndian16(bytes) / 256.0;
    }
    return std::nullopt;
}

SMC::Exchange SMC::exchange(const SMCKeyData& input) {
    Exchange answer;
    answer.outputSize = sizeof answer.output;
    answer.result = iokit_.connectCallStructMethod(connection_, kSMCStructSelector, &input, sizeof input,
                                                   &answer.output, &answer.outputSize);
    return answer;
}

std::optional<SMCKeyData> SMC::call(const SMCKeyData& input) {
    const Exchange answer = exchange(input);
    // A record cut short would leave zeros where value bytes belong and decode to a wrong number, so
    // it counts as a failed exchange rather than a result.
    if (answer.result != kIOReturnSuccess || answer.outputSize < sizeof answer.output ||
        answer.output.result != 0)
        return std::nullopt;
    return answer.output;
}

void SMC::remember(std::uint32_t code, const SMCKeyData& output) {
    infoCache_.emplace(code, SMCKeyInfo{output.dataSize, output.dataType, output.dataAttributes});
}

std::optional<SMCKeyInfo> SMC::keyInfo(std::uint32_t code) {
    if (auto it = infoCache_.find(code); it != infoCache_.end()) return it->second;
    SMCKeyData input{};
    input.key = code;
    input.command = static_cast<std::uint8_t>(SMCCommand::readKeyInfo);
    auto output = call(input);
    if (!output) return std::nullopt;
    remember(code, *output);
    return infoCache_.at(code);
}

std::optional<double> SMC::read(std::string_view name) {
    std::uint32_t code = fourCC(name);
    auto info = keyInfo(code);
    if (!info || info->dataSize == 0) return std::nullopt;
    SMCKeyData input{};
    input.key = code;
    input.dataSize = info->dataSize;
    input.command = static_cast<std::uint8_t>(SMCCommand::readValue);
    auto output = call(input);
    if (!output) return std::nullopt;
    std::size_t size = std::min<std::size_t>(info->dataSize, output->bytes.size());
    auto value = decode(string(info->dataType), std::span(output->bytes.data(), size));
    // A NaN or infinite float is a broken reading, not a number any caller could show.
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A real controller holds a few thousand keys and reports the count as a 32-bit integer. Discovery
// makes one exchange per index, so a garbage count (four billion) would stall the first sample for
// hours; 65536 leaves an order of magnitude of headroom while bounding discovery to well under a
// second.
std::vector<std::string> SMC::temperatureKeys() {
    std::uint32_t count = boundedCount(read("#KEY"), maxKeyCount);
    std::vector<std::string> keys;
    for (std::uint32_t index = 0; index < count; ++index) {
        SMCKeyData input{};
        input.index = index;
        input.command = static_cast<std::uint8_t>(SMCCommand::readKeyAtIndex);
        auto output = call(input);
        if (!output) continue;
        std::string name = string(output->key);
        if (name.empty() || name[0] != 'T') continue;
        auto info = keyInfo(fourCC(name));
        if (!info || !isTemperatureType(trimBlanks(string(info->dataType)))) continue;
        keys.push_back(std::move(name));
    }
    return keys;
}

// Fan keys are "F<index>Ac", "F<index>Mn" and "F<index>Mx" cut to four bytes. From index 100 on all
// three collapse into the same key ("F100"), so no such fan can be named; a larger count is garbage
// and would otherwise cost three exchanges per phantom fan at every sample.
std::vector<Fan> SMC::fans() {
    int count = boundedCount(read("FNum"), maxFanCount);
    std::vector<Fan> result;
    for (int i = 0; i < count; ++i) {
        std::string prefix = "F" + std::to_string(i);
        auto current = read(prefix + "Ac");
        if (!current) continue;
        double minimum = read(prefix + "Mn").value_or(0);
        double maximum = read(prefix + "Mx").value_or(0);
        result.push_back(Fan{i, *current, minimum, maximum});
    }
    return result;
}

}  // namespace kestrune
