#pragma once
// Everything the schematic shows that depends on the store: the tiles, the two fan rings, the battery
// cells and the chip caption. Pure; the schematic view draws it at fixed positions.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/model/heat_scale.h"
#include "core/model/palette.h"
#include "core/model/snapshot.h"
#include "core/smc/fan.h"
#include "ui/dashboard/fan_ring.h"
#include "ui/dashboard/part_box.h"

namespace kestrune {

struct SchematicModel {
    struct Battery {
        Color color;             // shared by all six cells
        double fillOpacity = 0;  // fainter when there is no reading
        std::string value;       // "--" without a reading
        std::string caption;

        friend bool operator==(const Battery&, const Battery&) = default;
    };

    PartBox ssd;  // drawn twice, left and right of the chip
    PartBox cpu;
    PartBox gpu;
    std::array<FanRing, 2> fans;  // further fans are not drawn
    Battery battery;
    std::string chipCaption;

    // `cpuPeak` and `gpuPeak` are the store's peaks over the history of the cpu and gpu fields;
    // `gpuAsleep` whether the GPU's sensors all sleep (groupAsleep).
    static SchematicModel make(const Snapshot& current, const std::vector<Fan>& fans, const std::string& chip,
                               std::optional<double> cpuPeak, std::optional<double> gpuPeak,
                               TemperatureUnit unit = TemperatureUnit::celsius, bool gpuAsleep = false,
                               const HeatScale& heat = {});
    static Battery batteryFor(std::optional<double> celsius, TemperatureUnit unit = TemperatureUnit::celsius,
                              const HeatScale& heat = {});
};

}  // namespace kestrune
