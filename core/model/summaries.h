#pragma once
// The five summary temperatures every surface shows (panel, alerts, history, exports), and one row per
// summary saying how each surface names and colours it. A surface walks the rows rather than naming
// the summaries, so a new summary is one field and one row.
#include <array>
#include <optional>

#include "core/model/palette.h"

namespace kestrune {

// In degrees Celsius; absent when no live sensor feeds it.
struct Summaries {
    std::optional<double> cpu;         // CPU average, without the die hotspot
    std::optional<double> cpuHotspot;  // "TCMz", else the hottest CPU reading
    std::optional<double> gpu;
    std::optional<double> ssd;  // the hottest storage reading
    std::optional<double> battery;

    friend bool operator==(const Summaries&, const Summaries&) = default;
};

struct SummaryInfo {
    std::optional<double> Summaries::*value;
    const char* name;    // "cpuHotspot": a hot alert's condition is "hot." and this
    const char* label;   // "CPU hotspot": the panel's row and the alerts' text
    const char* series;  // "cpu_hotspot": the history series, the metrics component, the JSON field's stem
    // "CPU": the long-range chart's line and the exported table's column; none for a summary the
    // chart leaves out.
    const char* chartName;
    HeatBand band;
    // The setting its warm and hot thresholds are kept under, "warm,hot" in degrees Celsius ("70,90").
    const char* heatKey;

    static constexpr std::size_t count = 5;
    // In the panel's order, which every table and export follows.
    static const std::array<SummaryInfo, count>& all();
    static const SummaryInfo& of(std::optional<double> Summaries::*value);
    // Its place in all().
    static std::size_t indexOf(std::optional<double> Summaries::*value);
};

}  // namespace kestrune
