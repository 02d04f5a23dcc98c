#include "platform/battery/power_supply_reader.h"

#include <cmath>

#include "platform/files/file_reader.h"

namespace kestrune {

PowerSupplyReader::PowerSupplyReader(std::string root) {
    for (const auto& name : files::listFolder(root)) {
        const std::string path = root + "/" + name;
        if (files::readText(path + "/type") != "Battery") continue;
        // A peripheral's battery says its scope is "Device"; it powers a mouse, not this machine.
        if (files::readText(path + "/scope") == "Device") continue;
        if (files::readInteger(path + "/power_now")) {
            batteries_.push_back({path, true});
        } else if (files::readInteger(path + "/current_now") && files::readInteger(path + "/voltage_now")) {
            batteries_.push_back({path, false});
        }
    }
}

std::optional<double> PowerSupplyReader::dischargePower() const {
    double watts = 0;
    bool discharging = false;
    for (const auto& battery : batteries_) {
        if (files::readText(battery.path + "/status") != "Discharging") continue;
        discharging = true;
        // Drivers disagree on the sign of a discharge, so only its size counts.
        if (battery.reportsPower) {
            auto microwatts = files::readInteger(battery.path + "/power_now");
            if (!microwatts) return std::nullopt;
            watts += std::abs(static_cast<double>(*microwatts)) / 1e6;
        } else {
            auto microamps = files::readInteger(battery.path + "/current_now");
            auto microvolts = files::readInteger(battery.path + "/voltage_now");
            if (!microamps || !microvolts) return std::nullopt;
            watts += std::abs(static_cast<double>(*microamps) * static_cast<double>(*microvolts)) / 1e12;
        }
    }
    if (!discharging) return std::nullopt;
    return watts;
}

}  // namespace kestrune
