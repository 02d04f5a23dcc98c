#pragma once
// Names the kind of a network path from the interfaces its default routes go through, by what sysfs
// says of each interface. The sysfs root is a parameter so that tests use fixtures.
#include <string>
#include <vector>

#include "core/ports/path_monitor.h"

namespace kestrune {

class PathClassifier {
public:
    enum class Kind { wifi, wiredEthernet, other };

    explicit PathClassifier(std::string sysfsNetRoot = "/sys/class/net") : root_(std::move(sysfsNetRoot)) {}

    // Wi-Fi: the interface has a phy80211 link or says DEVTYPE=wlan in its uevent. Wired Ethernet: a
    // physical device (it has a device link) of Ethernet type that is not wireless. Anything virtual
    // (bridges, tunnels, veth, VPNs) is neither.
    Kind kindOf(const std::string& interface) const;

    // `routed`: the interfaces that are up with carrier and carry a default route (IPv4 or IPv6).
    NetworkPath classify(const std::vector<std::string>& routed) const;

private:
    std::string root_;
};

}  // namespace kestrune
