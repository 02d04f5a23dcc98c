#pragma once
// Which drives the kernel's own drive sensors (a `drivetemp` or `nvme` hwmon chip) already show, so that
// a drive the disk service also reports is shown once. A chip belongs to a block device when the
// device behind the chip is the block device's parent in sysfs (the SCSI device of a drivetemp chip,
// the controller of an nvme one).
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/udisks/udisks_bus.h"

namespace kestrune {

struct HwmonDrives {
    std::set<std::string> blockDevices;  // "sda"
    std::set<std::string> serials;       // where sysfs tells a drive's serial (an nvme controller's)

    friend bool operator==(const HwmonDrives&, const HwmonDrives&) = default;
};

// What sysfs says, as plain values.
struct SysfsDriveChip {
    std::string name;    // the chip's driver name, "drivetemp"
    std::string device;  // the resolved path of the device behind it; empty for a virtual chip
};
struct SysfsBlock {
    std::string name;    // "sda"
    std::string device;  // the block device's resolved path in sysfs
    std::string serial;  // its device's serial where sysfs has one, trimmed
};

// The block devices (and their serials) that a drive chip among `chips` belongs to.
HwmonDrives drivesOfChips(const std::vector<SysfsDriveChip>& chips, const std::vector<SysfsBlock>& blocks);
// Whether a drive chip already shows `drive`: one of its block devices, or its serial, matches.
bool shownByHwmon(const UDisksDrive& drive, const HwmonDrives& hwmon);

// Reads the chips under `sysRoot`/class/hwmon and the block devices under `sysRoot`/class/block. Reads
// names and links only, which never wakes a device.
HwmonDrives hwmonDrives(const std::filesystem::path& sysRoot);

}  // namespace kestrune
