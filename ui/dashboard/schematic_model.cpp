#include "ui/dashboard/schematic_model.h"

#include "core/model/fmt.h"

namespace kestrune {

SchematicModel::Battery SchematicModel::batteryFor(std::optional<double> celsius) {
    if (!celsius) return {Palette::idle, 0.08, "--", "No battery sensors found"};
    return {Palette::heat(celsius, HeatBand::battery), 0.2, fmt(celsius, 1),
            "°C, keep under 35 for battery health"};
}

SchematicModel SchematicModel::make(const Snapshot& current, const std::vector<Fan>& fans,
                                    const std::string& chip, std::optional<double> cpuPeak,
                                    std::optional<double> gpuPeak) {
    return {PartBox::ssd(current.ssd),
            PartBox::chipSide("CPU", current.cpu, cpuPeak),
            PartBox::chipSide("GPU", current.gpu, gpuPeak),
            {FanRing::make(fans, 0), FanRing::make(fans, 1)},
            batteryFor(current.battery),
            chip + " chip"};
}

}  // namespace kestrune
