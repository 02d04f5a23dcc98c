#pragma once
// The user's persistent settings, by key.
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    // Absent when the key is missing or holds a value of another kind.
    virtual std::optional<std::vector<std::string>> stringArray(const std::string& key) = 0;
    virtual void setStringArray(const std::string& key, const std::vector<std::string>& value) = 0;
    virtual std::optional<std::string> string(const std::string& key) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
};

}  // namespace kestrune
