#include "core/model/summaries.h"

namespace kestrune {

const std::array<SummaryInfo, SummaryInfo::count>& SummaryInfo::all() {
    // The long-range chart draws four lines; the hotspot is kept and exported but not charted.
    static const std::array<SummaryInfo, count> summaries{{
        {&Summaries::cpu, "cpu", "CPU average", "cpu", "CPU", HeatBand::standard},
        {&Summaries::cpuHotspot, "cpuHotspot", "CPU hotspot", "cpu_hotspot", nullptr, HeatBand::standard},
        {&Summaries::gpu, "gpu", "GPU average", "gpu", "GPU", HeatBand::standard},
        {&Summaries::ssd, "ssd", "SSD", "ssd", "SSD", HeatBand::storage},
        {&Summaries::battery, "battery", "Battery", "battery", "Battery", HeatBand::battery},
    }};
    return summaries;
}

const SummaryInfo& SummaryInfo::of(std::optional<double> Summaries::*value) {
    for (const auto& info : all())
        if (info.value == value) return info;
    return all().front();
}

}  // namespace kestrune
