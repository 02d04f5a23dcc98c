/*
 * Judges a device's power state from its sysfs text alone; an unreadable file counts as neither
 * managed nor asleep.
 */
#include "platform/sysfs/device_power.h"

#include "platform/sysfs/sysfs_reader.h"

namespace kestrune::device_power {

bool managed(const std::string& device) {
    const auto status = sysfs::readText(device + "/power/runtime_status");
    return status && *status != "unsupported";
}

bool asleep(const std::string& device) {
    const auto status = sysfs::readText(device + "/power/runtime_status");
    if (status && (*status == "suspended" || *status == "suspending")) return true;
    // Also reached when the runtime status reads "active": a device in D3hot still counts as
    // asleep then.
    const auto state = sysfs::readText(device + "/power_state");
    return state && (*state == "D3hot" || *state == "D3cold");
}

}  // namespace kestrune::device_power
