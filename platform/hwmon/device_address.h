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

}  // namespace kestrune
