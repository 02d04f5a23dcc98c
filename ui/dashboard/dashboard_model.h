#pragma once
// The texts of the dashboard's own rows (title, error banner, power card, footnote) and which of the
// optional rows are present. Pure; the dashboard widget lays it out.
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <string>

namespace kestrune {

struct DashboardModel {
    static constexpr const char* footnote = QT_TRANSLATE_NOOP(
        "kestrune::DashboardModel",
        "Temperatures refresh every 2 seconds, connection every 30 seconds. Sensor names are "
        "community-mapped from SMC key codes and are approximate on M5 chips; the key code is shown beside "
        "each sensor.");
    // Where the names come from the Linux drivers (every sensor's, or only some beside a controller's).
    static constexpr const char* driverFootnote = QT_TRANSLATE_NOOP(
        "kestrune::DashboardModel",
        "Temperatures refresh every 2 seconds, connection every 30 seconds. Sensor names are the ones the "
        "Linux hardware-monitoring drivers give (as renamed by sensors.conf, if it does); the key shown "
        "beside each sensor is Kestrune's own.");
    static constexpr const char* mixedFootnote = QT_TRANSLATE_NOOP(
        "kestrune::DashboardModel",
        "Temperatures refresh every 2 seconds, connection every 30 seconds. Sensors the controller reports "
        "under its own key codes have community-mapped names; the others carry the names the Linux "
        "hardware-monitoring drivers give, beside a key of Kestrune's own.");
    static constexpr const char* powerTitle =
        QT_TRANSLATE_NOOP("kestrune::DashboardModel", "Whole system power");

    std::string title;
    std::optional<std::string> errorBanner;  // present only while the store has an error
    std::optional<std::string> power;        // "12.3 W"; present only with a power reading

    // `machineName` is "MacBook Pro" on a Mac and the machine's own product name elsewhere.
    static DashboardModel make(const std::string& machineName, const std::string& chip,
                               const std::optional<std::string>& errorMessage,
                               std::optional<double> systemPower);
    // `driverNamed` and `catalogueNamed`: how many listed sensors have each kind of name.
    static const char* footnoteFor(std::size_t driverNamed, std::size_t catalogueNamed);
    static std::string titleFor(const std::string& machineName, const std::string& chip);
    // The window's own title: "Kestrune for Mac" only where the machine is one.
    static std::string windowTitle(const std::string& machineName);
    static std::string powerText(double watts);
};

}  // namespace kestrune
