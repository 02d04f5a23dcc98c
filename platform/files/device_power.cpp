/*
 * Both answers come from plain reads of small sysfs files, and a file that cannot be read counts
 * as a no.
 */
#include "platform/files/device_power.h"

#include "platform/files/file_reader.h"

namespace kestrune::device_power {

bool managed(const std::string& device) {
    const auto status = files::readText(device + "/power/runtime_status");
    return status && *status != "unsupported";
}

bool asleep(const std::string& device) {
    const auto status = files::readText(device + "/power/runtime_status");
    if (status && (*status == "suspended" || *status == "suspending")) return true;
    // Reached as well when the status is missing or says something else.
    const auto state = files::readText(device + "/power_state");
    return state && (*state == "D3hot" || *state == "D3cold");
}

}  // namespace kestrune::device_power
