#pragma once
// Follows the machine's network path: whether it can reach the internet and over which kind of link.
#include <functional>

namespace kestrune {

struct NetworkPath {
    bool satisfied = false;
    bool usesWifi = false;
    bool usesWiredEthernet = false;

    friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

class PathMonitor {
public:
    virtual ~PathMonitor() = default;  // cancels
    // Called with the current path soon after start, and again at every change, one call at a time, on
    // a thread of the monitor's own (or on the thread that calls start): the handler hands the path on.
    virtual void setUpdateHandler(std::function<void(const NetworkPath&)> handler) = 0;
    virtual void start() = 0;
    // No handler call is running or starts after it returns.
    virtual void cancel() = 0;
};

}  // namespace kestrune
