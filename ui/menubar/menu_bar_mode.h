#pragma once
// What the tray item shows, stored by raw value under "menuBarMode".
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

enum class MenuBarMode { both, temperature, icon };

namespace MenuBarModes {
inline constexpr const char* key = "menuBarMode";
inline constexpr MenuBarMode defaultMode = MenuBarMode::both;
// Declaration order, which is also the order of the panel's picker.
inline constexpr std::array<MenuBarMode, 3> allCases = {MenuBarMode::both, MenuBarMode::temperature,
                                                        MenuBarMode::icon};

constexpr const char* rawValue(MenuBarMode mode) {
    switch (mode) {
        case MenuBarMode::temperature:
            return "temperature";
        case MenuBarMode::icon:
            return "icon";
        case MenuBarMode::both:
            break;
    }
    return "both";
}

// Exact, case-sensitive: any other string is no mode.
constexpr std::optional<MenuBarMode> fromRaw(std::string_view raw) {
    for (MenuBarMode mode : allCases) {
        if (raw == rawValue(mode)) return mode;
    }
    return std::nullopt;
}

// A stored string as the setting reads it: missing or unknown is the default.
constexpr MenuBarMode fromStored(const std::optional<std::string>& stored) {
    if (!stored) return defaultMode;
    return fromRaw(*stored).value_or(defaultMode);
}
}  // namespace MenuBarModes

}  // namespace kestrune
