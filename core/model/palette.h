#pragma once
// The shared colours and the default heat thresholds (the user's own are a HeatScale). Colours are plain
// sRGB values here; the toolkit layer turns them into its own colour type.
#include <array>
#include <optional>

#include "core/connection/connection_quality.h"
#include "core/model/sensor.h"

namespace kestrune {

struct Color {
    double red = 0, green = 0, blue = 0, opacity = 1;

    constexpr Color withOpacity(double o) const { return {red, green, blue, o}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

enum class HeatBand { standard, storage, battery };

// Where mild, warm and hot begin, in degrees Celsius.
struct Thresholds {
    double first, second, third;

    friend constexpr bool operator==(const Thresholds&, const Thresholds&) = default;
};
constexpr Thresholds thresholds(HeatBand band) {
    switch (band) {
        case HeatBand::storage:
            return {45, 60, 70};
        case HeatBand::battery:
            return {30, 35, 40};
        case HeatBand::standard:
            break;
    }
    return {50, 70, 90};
}

// The band a reading of this group is coloured by.
constexpr HeatBand heatBand(SensorGroup group) {
    if (group == SensorGroup::battery) return HeatBand::battery;
    if (group == SensorGroup::storage) return HeatBand::storage;
    return HeatBand::standard;
}

namespace Palette {
inline constexpr Color cool{0.18, 0.5, 0.69};
inline constexpr Color mild{0.23, 0.6, 0.47};
inline constexpr Color warm{0.85, 0.6, 0.13};
inline constexpr Color hot{0.78, 0.25, 0.18};
inline constexpr Color idle{0.5, 0.5, 0.5};  // the toolkit's standard grey
inline constexpr Color cpu{0.24, 0.56, 0.8};
inline constexpr Color gpu{0.58, 0.4, 0.8};
inline constexpr Color ssd{0.76, 0.52, 0.22};
inline constexpr Color battery{0.28, 0.68, 0.53};

inline constexpr std::array<Color, 12> pins = {{
    {0.82, 0.33, 0.48},
    {0.12, 0.6, 0.66},
    {0.48, 0.56, 0.12},
    {0.77, 0.42, 0.11},
    {0.33, 0.38, 0.84},
    {0.55, 0.43, 0.31},
    {0.18, 0.55, 0.34},
    {0.69, 0.31, 0.69},
    {0.29, 0.5, 0.71},
    {0.66, 0.35, 0.17},
    {0.25, 0.56, 0.56},
    {0.6, 0.29, 0.29},
}};

// The colour of the pinned series in position i; repeats past twelve.
constexpr Color pin(std::size_t i) {
    return pins[i % pins.size()];
}

// Idle for no value; otherwise the colour of its range of `t`, a value on a threshold taking the hotter one.
constexpr Color heat(std::optional<double> value, const Thresholds& t) {
    if (!value) return idle;
    if (*value < t.first) return cool;
    if (*value < t.second) return mild;
    if (*value < t.third) return warm;
    return hot;
}

// The colour of a connection's quality, wherever it is shown.
constexpr Color quality(ConnectionQuality quality) {
    switch (quality) {
        case ConnectionQuality::good:
            return mild;
        case ConnectionQuality::slow:
            return warm;
        case ConnectionQuality::offline:
            break;
    }
    return hot;
}
}  // namespace Palette

}  // namespace kestrune
