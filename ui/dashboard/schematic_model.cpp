/*
 * Builds the schematic's display values from a snapshot, the fans and the peaks. make() hands each
 * reading, with its own heat scale, to the part that formats it, and batteryFor covers the
 * battery.
 */
#include "ui/dashboard/schematic_model.h"

#include "core/model/fmt.h"
#include "platform/ui/translations.h"

namespace kestrune {

SchematicModel::Battery SchematicModel::batteryFor(std::optional<double> celsius, TemperatureUnit unit,
                                                   const HeatScale& heat) {
    // The "--" is also a marker: the spoken list tests for it and then reads the caption alone.
    if (!celsius)
        return {Palette::idle, 0.08, "--", translated("kestrune::SchematicView", "No battery sensors found")};
    // The 35 °C limit goes through the same formatting as the reading, so both match the unit
    // symbol in the caption.
    return {Palette::heat(celsius, heat.of(&Summaries::battery)), 0.2, temperatureNumber(celsius, unit),
            filled(translated("kestrune::SchematicView", "%1, keep under %2 for battery health"),
                   {TemperatureUnits::symbol(unit), temperatureNumber(35.0, unit, 0)})};
}

SchematicModel SchematicModel::make(const Snapshot& current, const std::vector<Fan>& fans,
                                    const std::string& chip, std::optional<double> cpuPeak,
                                    std::optional<double> gpuPeak, TemperatureUnit unit, bool gpuAsleep,
                                    const HeatScale& heat) {
    // Values are matched to fields by position, so this order must follow the struct's
    // declaration.
    return {PartBox::ssd(current.ssd, unit, heat.of(&Summaries::ssd)),
            PartBox::chipSide("CPU", current.cpu, cpuPeak, unit, false, heat.of(&Summaries::cpu)),
            PartBox::chipSide("GPU", current.gpu, gpuPeak, unit, gpuAsleep, heat.of(&Summaries::gpu)),
            {FanRing::make(fans, 0), FanRing::make(fans, 1)},
            batteryFor(current.battery, unit, heat),
            filled(translated("kestrune::SchematicView", "%1 chip"), {chip})};
}

}  // namespace kestrune
