#pragma once
// What the user keeps for single sensors (a limit, a name), stored as one list per setting of entries
// "identity<TAB>value…": the identity first, then the fields. A tab is a control character, which
// neither an identity nor a name may hold, so no entry needs escaping. The settings file is outside
// input: an entry that is not what this program writes is skipped, never trusted.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::BySensor {

// More entries than any machine has sensors is not a list this program wrote.
inline constexpr std::size_t entryLimit = 512;
// Longer than any identity a source gives (SensorStore::keyLength).
inline constexpr std::size_t identityLength = 128;

// Printable ASCII, 1 to identityLength characters.
bool usableIdentity(std::string_view identity);

// The entries of a stored list with a usable identity and exactly `fields` fields after it, each
// identity once (the first wins), at most entryLimit of them; the rest is left out.
std::map<std::string, std::vector<std::string>> read(const std::optional<std::vector<std::string>>& stored,
                                                     std::size_t fields);
// One entry per identity, in identity order.
std::vector<std::string> write(const std::map<std::string, std::vector<std::string>>& entries);

}  // namespace kestrune::BySensor
