#pragma once
// What tells a hwmon chip's device apart from every other across boots and hardware changes, read from
// sysfs once when the chips are listed: a PCI device by its PCI address, an NVMe drive by its
// controller's PCI address, a SATA or USB drive by its world-wide name or else its serial, a platform or
// ACPI device by its name on its bus. Never the kernel's numbering of this boot (`hwmonN`, `nvmeN`,
// `sdX`, a SCSI host), which moves when a device joins. Reads names, links and the kernel's cached
// identification pages only, which never wakes a device.
#include <string>

namespace kestrune {

// The stable address of the device behind the hwmon folder `hwmonPath`; empty for a chip with no
// device (a virtual one).
std::string stableDeviceAddress(const std::string& hwmonPath);

// The model of the drive behind a drive chip (`chipName` "drivetemp" or "nvme"), as the kernel keeps it
// from the drive's identification: the SCSI device's `model` (16 characters for an ATA drive), or the
// NVMe controller's, also where the chip hangs off the PCI function (older kernels). Runs of white space
// as one space; empty for any other chip or where sysfs has none.
std::string driveModel(const std::string& hwmonPath, const std::string& chipName);

}  // namespace kestrune
