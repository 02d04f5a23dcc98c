#pragma once
// The network path over rtnetlink: libnl-route's cache manager keeps the links and routes current, and
// a watcher thread turns every change into a path (see PathClassifier) and calls the handler with it.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "core/ports/path_monitor.h"
#include "platform/net/path_classifier.h"

namespace kestrune {

class NetlinkPathMonitor : public PathMonitor {
public:
    explicit NetlinkPathMonitor(std::string sysfsNetRoot = "/sys/class/net");
    ~NetlinkPathMonitor() override;  // cancels

    NetlinkPathMonitor(const NetlinkPathMonitor&) = delete;
    NetlinkPathMonitor& operator=(const NetlinkPathMonitor&) = delete;

    void setUpdateHandler(std::function<void(const NetworkPath&)> handler) override;
    // Watches in the network namespace of the calling thread. The first path follows at once; later
    // ones only when the path differs from the last one handed over.
    void start() override;
    // Joins the watcher; the handler is not called after it returns.
    void cancel() override;

private:
    void watch(std::function<void(const NetworkPath&)> handler);

    PathClassifier classifier_;
    std::function<void(const NetworkPath&)> handler_;
    int wakeFd_ = -1;  // eventfd that tells the watcher to stop
    std::thread watcher_;
};

}  // namespace kestrune
