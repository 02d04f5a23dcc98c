#include "core/model/summaries.h"

namespace kestrune {

const std::array<SummaryInfo, SummaryInfo::count>& SummaryInfo::all() {
    // The long-range chart draws four lines; the hotspot is kept and exported but not charted.
    static const std::array<SummaryInfo, count> summaries{{
        {&Summaries::cpu, "cpu", "CPU average", "cpu", "CPU", HeatBand::standard, "heatCpu"},
        {&Summaries::cpuHotspot, "cpuHotspot", "CPU hotspot", "cpu_hotspot", nullptr, HeatBand::standard,
         "heatCpuHotspot"},
        {&Summaries::gpu, "gpu", "GPU average", "gpu", "GPU", HeatBand::standard, "heatGpu"},
        {&Summaries::ssd, "ssd", "SSD", "ssd", "SSD", HeatBand::storage, "heatSsd"},
        {&Summaries::battery, "battery", "Battery", "battery", "Battery", HeatBand::battery, "heatBattery"},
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
