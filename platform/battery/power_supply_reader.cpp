#include "platform/battery/power_supply_reader.h"

#include <cmath>

#include "platform/sysfs/sysfs_reader.h"

namespace kestrune {

PowerSupplyReader::PowerSupplyReader(std::string root) {
    for (const auto& name : sysfs::listFolder(root)) {
        const std::string path = root + "/" + name;
        if (sysfs::readText(path + "/type") != "Battery") continue;
        // A peripheral's battery says its scope is "Device"; it powers a mouse, not this machine.
        if (sysfs::readText(path + "/scope") == "Device") continue;
        if (sysfs::readInteger(path + "/power_now")) {
            batteries_.push_back({path, true});
        } else if (sysfs::readInteger(path + "/current_now") && sysfs::readInteger(path + "/voltage_now")) {
            batteries_.push_back({path, false});
        }
    }
}

std::optional<double> PowerSupplyReader::dischargePower() const {
    double watts = 0;
    bool discharging = false;
    for (const auto& battery : batteries_) {
        if (sysfs::readText(battery.path + "/status") != "Discharging") continue;
        discharging = true;
        // Drivers disagree on the sign of a discharge, so only its size counts.
        if (battery.reportsPower) {
            auto microwatts = sysfs::readInteger(battery.path + "/power_now");
            if (!microwatts) return std::nullopt;
            watts += std::abs(static_cast<double>(*microwatts)) / 1e6;
        } else {
            auto microamps = sysfs::readInteger(battery.path + "/current_now");
            auto microvolts = sysfs::readInteger(battery.path + "/voltage_now");
            if (!microamps || !microvolts) return std::nullopt;
            watts += std::abs(static_cast<double>(*microamps) * static_cast<double>(*microvolts)) / 1e12;
        }
    }
    if (!discharging) return std::nullopt;
    return watts;
}

}  // namespace kestrune
