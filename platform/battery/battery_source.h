#pragma once
// The system battery as a sensor source: its discharge power, which is the whole machine's draw while
// it runs on battery and stands in for a controller's system power where no controller reports one.
#include <string>
#include <vector>

#include "platform/battery/power_supply_reader.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

class BatterySource final : public SensorSource {
public:
    explicit BatterySource(PowerSupplyReader batteries);

    // What a battery offers: one system-power reading.
    static OfferedSensor offer();

    const std::vector<OfferedSensor>& offered() const override { return offered_; }
    std::optional<double> read(std::size_t) override { return batteries_.dischargePower(); }
    std::string describe(std::size_t) const override { return "Battery power"; }

private:
    PowerSupplyReader batteries_;
    std::vector<OfferedSensor> offered_;  // empty without a system battery
};

}  // namespace kestrune
