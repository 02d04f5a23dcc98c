#pragma once
// Follows the machine's network path: whether it can reach the internet and over which kind of link.
#include <functional>

namespace kestrune {

class SerialQueue;

struct NetworkPath {
    bool satisfied = false;
    bool usesWifi = false;
    bool usesWiredEthernet = false;

    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

class PathMonitor {
public:
    virtual ~PathMonitor() = default;  // cancels
    // Called on the start queue with the current path soon after start, and again at every change.
    virtual void setUpdateHandler(std::function<void(const NetworkPath&)> handler) = 0;
    // The queue must outlive the monitor's use of it (until cancel).
    virtual void start(SerialQueue& queue) = 0;
    virtual void cancel() = 0;
};

}  // namespace kestrune
