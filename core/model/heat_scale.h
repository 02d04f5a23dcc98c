#pragma once
// The warm and hot thresholds each summary is coloured and alerted by, as the user set them; today's
// constants by band (thresholds(HeatBand)) are the defaults. A value, handed to whatever colours a
// reading or raises a hot alert, so no surface keeps a copy of its own to fall out of step.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/model/palette.h"
#include "core/model/summaries.h"
#include "core/model/temperature_unit.h"
#include "core/model/wording.h"
#include "core/ports/user_defaults.h"

namespace kestrune {

using SummaryField = std::optional<double> Summaries::*;

struct HeatScale {
    HeatScale();

    Thresholds of(SummaryField summary) const { return summaries[SummaryInfo::indexOf(summary)]; }
    double warm(SummaryField summary) const { return of(summary).second; }
    double hot(SummaryField summary) const { return of(summary).third; }
    // A single reading of this group, by the summary it counts in (a CPU core by the CPU average's, a
    // drive by the SSD's); a group no summary covers keeps its band's defaults.
    Thresholds of(SensorGroup group) const;

    // The summary with the user's warm and hot thresholds (unchecked: see refusal()). The cool range
    // ends at warm if warm is set lower than where it ends by default, so the colours stay in order.
    void set(SummaryField summary, double warm, double hot);

    // Degrees Celsius a threshold can be set to, for any summary.
    static constexpr double lowest = 20, highest = 120;

    // Why the window does not take this pair for a summary, in words for the field's side, with the
    // bounds in `unit`; none when it does.
    static std::optional<std::string> refusal(double warm, double hot, TemperatureUnit unit,
                                              const Wording& wording = Wording::english());

    friend bool operator==(const HeatScale&, const HeatScale&) = default;

    // By SummaryInfo::all().
    std::array<Thresholds, SummaryInfo::count> summaries;
};

// Each summary's pair is kept under its SummaryInfo::heatKey. A stored pair the window would refuse
// reads as the summary's defaults.
namespace StoredHeatScale {
HeatScale read(UserDefaults& defaults);
// False, and nothing written, for a pair the window would refuse.
bool write(UserDefaults& defaults, SummaryField summary, double warm, double hot);
// Every setting read() reads.
std::vector<const char*> keys();
}  // namespace StoredHeatScale

}  // namespace kestrune
