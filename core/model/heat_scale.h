#pragma once
// The warm and hot thresholds each band of summaries is coloured and alerted by, as the user set them;
// today's constants (thresholds(HeatBand)) are the defaults. A value, handed to whatever colours a
// reading or raises a hot alert, so no surface keeps a copy of its own to fall out of step.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/model/palette.h"
#include "core/model/temperature_unit.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

struct HeatScale {
    // By HeatBand.
    std::array<Thresholds, 3> bands{thresholds(HeatBand::standard), thresholds(HeatBand::storage),
                                    thresholds(HeatBand::battery)};

    constexpr Thresholds of(HeatBand band) const { return bands[static_cast<std::size_t>(band)]; }
    constexpr double warm(HeatBand band) const { return of(band).second; }
    constexpr double hot(HeatBand band) const { return of(band).third; }

    // The band with the user's warm and hot thresholds (unchecked: see refusal()). The cool range ends
    // at warm if warm is set lower than where it ends by default, so the colours stay in order.
    void set(HeatBand band, double warm, double hot);

    // Degrees Celsius a threshold can be set to, in any band.
    static constexpr double lowest = 20, highest = 120;

    // Why the window does not take this pair for a band, in words for the field's side, with the
    // bounds in `unit`; none when it does.
    static std::optional<std::string> refusal(double warm, double hot, TemperatureUnit unit);

    friend bool operator==(const HeatScale&, const HeatScale&) = default;
};

// One row per band: its name in the settings window and the setting it is kept under, "warm,hot" in
// degrees Celsius ("70,90"). A stored pair the window would refuse reads as the band's defaults.
struct HeatBandInfo {
    HeatBand band;
    const char* title;  // "CPU and GPU"
    const char* key;    // "heatCpuGpu"

    static const std::array<HeatBandInfo, 3>& all();
};

namespace StoredHeatScale {
HeatScale read(UserDefaults& defaults);
// False, and nothing written, for a pair the window would refuse.
bool write(UserDefaults& defaults, HeatBand band, double warm, double hot);
// Every setting read() reads.
std::vector<const char*> keys();
}  // namespace StoredHeatScale

}  // namespace kestrune
