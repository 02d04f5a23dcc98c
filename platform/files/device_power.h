#pragma once
// Whether a device sleeps, told by its runtime power management: `power/runtime_status` and, for a PCI
// device, `power_state`. The kernel answers these from its own bookkeeping without resuming the device,
// whereas reading any of the device's sensor files resumes it (a discrete GPU costs watts and a second
// to wake), so a reader that polls a sleeping device keeps it awake for good.
#include <string>

namespace kestrune::device_power {

// Whether the device at `device` (a sysfs device folder, or a link to one) can sleep at all: it has
// runtime power management. A device that cannot need never be asked again.
bool managed(const std::string& device);
// Whether it sleeps now: its runtime status is "suspended" or "suspending" (a read would stop the
// suspend), or its PCI power state is D3hot or D3cold.
bool asleep(const std::string& device);

}  // namespace kestrune::device_power
