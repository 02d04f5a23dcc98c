#pragma once
// The system battery's discharge power, from the kernel's power-supply class: what the whole machine
// draws while it runs on battery. Takes the class folder as a parameter so tests can point it at a
// fixture.
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class PowerSupplyReader {
public:
    // Looks once for the system's batteries (not a mouse's or a keyboard's) that report their power.
    explicit PowerSupplyReader(std::string root = "/sys/class/power_supply");

    bool hasBattery() const { return !batteries_.empty(); }
    // Watts leaving the batteries that are discharging; none while none is (on mains power), and none
    // when a discharging battery cannot be read, rather than a figure that leaves one out.
    std::optional<double> dischargePower() const;

private:
    struct Battery {
        std::string path;
        bool reportsPower = false;  // power_now, else current_now times voltage_now
    };
    std::vector<Battery> batteries_;
};

}  // namespace kestrune
