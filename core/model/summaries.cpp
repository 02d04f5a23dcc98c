#include "core/model/summaries.h"

#include "core/model/wording.h"

namespace kestrune {

const std::array<SummaryInfo, SummaryInfo::count>& SummaryInfo::all() {
    // Labels and chart names are marked as texts a window shows in the user's language; names and
    // series are identities and stay as they are. The long-range chart draws four lines; the hotspot is kept
    // and exported but not charted.
    static const std::array<SummaryInfo, count> summaries{{
        {&Summaries::cpu, "cpu", KESTRUNE_TEXT("kestrune::core", "CPU average"), "cpu",
         KESTRUNE_TEXT("kestrune::core", "CPU"), HeatBand::standard, "heatCpu"},
        {&Summaries::cpuHotspot, "cpuHotspot", KESTRUNE_TEXT("kestrune::core", "CPU hotspot"), "cpu_hotspot",
         nullptr, HeatBand::standard, "heatCpuHotspot"},
        {&Summaries::gpu, "gpu", KESTRUNE_TEXT("kestrune::core", "GPU average"), "gpu",
         KESTRUNE_TEXT("kestrune::core", "GPU"), HeatBand::standard, "heatGpu"},
        {&Summaries::ssd, "ssd", KESTRUNE_TEXT("kestrune::core", "SSD"), "ssd",
         KESTRUNE_TEXT("kestrune::core", "SSD"), HeatBand::storage, "heatSsd"},
        {&Summaries::battery, "battery", KESTRUNE_TEXT("kestrune::core", "Battery"), "battery",
         KESTRUNE_TEXT("kestrune::core", "Battery"), HeatBand::battery, "heatBattery"},
    }};
    return summaries;
}

const SummaryInfo& SummaryInfo::of(std::optional<double> Summaries::*value) {
    return all()[indexOf(value)];
}

std::size_t SummaryInfo::indexOf(std::optional<double> Summaries::*value) {
    for (std::size_t i = 0; i < count; ++i)
        if (all()[i].value == value) return i;
    return 0;
}

}  // namespace kestrune
