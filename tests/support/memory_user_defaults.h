/*
 * Lists and single strings live in two separate public maps, so a key set as one kind still reads
 * as unset through the other, and a test can fill or inspect either map directly.
 */
#pragma once
// User defaults held in memory, for tests of the views and settings.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/user_defaults.h"

namespace kestrune::test {

class MemoryUserDefaults : public UserDefaults {
public:
    std::optional<std::vector<std::string>> stringArray(const std::string& key) override {
        auto it = arrays.find(key);
        // Only a missing key gives nullopt; a stored empty list comes back as an empty list, so
        // unset and emptied stay distinct.
        if (it == arrays.end()) return std::nullopt;
        return it->second;
    }
    void setStringArray(const std::string& key, const std::vector<std::string>& value) override {
        arrays[key] = value;
    }
    std::optional<std::string> string(const std::string& key) override {
        auto it = strings.find(key);
        if (it == strings.end()) return std::nullopt;
        return it->second;
    }
    void setString(const std::string& key, const std::string& value) override { strings[key] = value; }

    std::map<std::string, std::vector<std::string>> arrays;
    std::map<std::string, std::string> strings;
};

}  // namespace kestrune::test
