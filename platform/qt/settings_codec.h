#pragma once
// The settings file's text, both ways: the INI dialect the file has always been written in (sections,
// '\' for '/' in keys, %XX escapes, quoted and backslash-escaped values, arrays as a "size" entry and
// numbered entries), so the files users already have keep working and older builds read new ones.
//
// The file is outside input: values are kept as written and only plain strings are ever decoded from
// them, never Qt's "@Variant(...)" values, which trust sizes written in the file; an entry this program
// does not own is written back exactly as it was read.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct SettingsCodec {
    // Every key (groups joined by '/') with its value as written, later lines winning.
    using Entries = std::map<std::string, std::string>;

    // Lists longer than this are not ours; reading stops rather than walk a corrupt size.
    static constexpr int maxArraySize = 4096;

    static Entries parse(std::string_view text);
    // The whole file for `entries`: top-level keys under [General] first, then a section per group,
    // keys sorted, as the file is written afresh.
    static std::string format(const Entries& entries);

    // None when the key is missing or holds anything but a plain string.
    static std::optional<std::string> string(const Entries& entries, const std::string& key);
    // None when the key is missing, its size is not a number within maxArraySize, or an entry is
    // missing or not a plain string.
    static std::optional<std::vector<std::string>> stringArray(const Entries& entries,
                                                               const std::string& key);
    // Each replaces whatever `key` held, of any kind, with the new value.
    static void setString(Entries& entries, const std::string& key, const std::string& value);
    static void setStringArray(Entries& entries, const std::string& key,
                               const std::vector<std::string>& value);
};

}  // namespace kestrune
