#include "platform/battery/battery_source.h"

namespace kestrune {

BatterySource::BatterySource(PowerSupplyReader batteries) : batteries_(std::move(batteries)) {
    if (batteries_.hasBattery()) offered_.push_back(offer());
}

OfferedSensor BatterySource::offer() {
    OfferedSensor sensor;
    sensor.id = "power_supply/discharge";
    sensor.kind = OfferedSensor::Kind::systemPower;
    sensor.name = "Battery power";
    sensor.driver = "power_supply";
    return sensor;
}

}  // namespace kestrune
