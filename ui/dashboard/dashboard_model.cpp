/*
 * Turns plain readings into the dashboard's translated texts. make() builds the title and leaves
 * the banner or power text empty when its input is absent, which tells the view to hide that row.
 * The footnote and window title are chosen separately.
 */
#include "ui/dashboard/dashboard_model.h"

#include <QCoreApplication>

#include "core/model/fmt.h"
#include "core/model/sample_errors.h"
#include "platform/ui/translations.h"

namespace kestrune {

// With no sensors at all both counts are 0 and the plain footnote is returned.
const char* DashboardModel::footnoteFor(std::size_t driverNamed, std::size_t catalogueNamed) {
    if (driverNamed == 0) return footnote;
    return catalogueNamed == 0 ? driverFootnote : mixedFootnote;
}

std::string DashboardModel::titleFor(const std::string& machineName, const std::string& chip) {
    // Both values go into one arg() call, so a "%1" or "%2" inside the machine name is not
    // replaced by the chip.
    return QCoreApplication::translate("kestrune::DashboardModel", "%1 %2 thermals")
        .arg(QString::fromStdString(machineName), QString::fromStdString(chip))
        .toStdString();
}

std::string DashboardModel::windowTitle(const std::string& machineName) {
    // The system-info port names every Mac this way and nothing else.
    return machineName == "MacBook Pro" ? translated("kestrune::DashboardModel", "Kestrune for Mac")
                                        : "Kestrune";
}

std::string DashboardModel::powerText(double watts) {
    return fmt(watts, 1) + " W";
}

DashboardModel DashboardModel::make(const std::string& machineName, const std::string& chip,
                                    const std::optional<std::string>& errorMessage,
                                    std::optional<double> systemPower) {
    std::optional<std::string> banner;
    // The stored message is reworded for display here, so the view can show the banner as it
    // stands.
    if (errorMessage) banner = SampleErrors::worded(*errorMessage, windowWording());
    DashboardModel model{titleFor(machineName, chip), std::move(banner), std::nullopt};
    if (systemPower) model.power = powerText(*systemPower);
    return model;
}

}  // namespace kestrune
