#pragma once
// The texts of the dashboard's own rows (title, error banner, power card, footnote) and which of the
// optional rows are present. Pure; the dashboard widget lays it out.
#include <optional>
#include <string>

namespace kestrune {

struct DashboardModel {
    static constexpr const char* footnote =
        "Temperatures refresh every 2 seconds, connection every 30 seconds. Sensor names are "
        "community-mapped from SMC key codes and are approximate on M5 chips; the key code is shown beside "
        "each sensor.";
    static constexpr const char* powerTitle = "Whole system power";

    std::string title;
    std::optional<std::string> errorBanner;  // present only while the store has an error
    std::optional<std::string> power;        // "12.3 W"; present only with a power reading

    // `machineName` is "MacBook Pro" on a Mac and the machine's own product name elsewhere.
    static DashboardModel make(const std::string& machineName, const std::string& chip,
                               const std::optional<std::string>& errorMessage,
                               std::optional<double> systemPower);
    static std::string titleFor(const std::string& machineName, const std::string& chip);
    // The window's own title: "Kestrune for Mac" only where the machine is one.
    static std::string windowTitle(const std::string& machineName);
    static std::string powerText(double watts);
};

}  // namespace kestrune
