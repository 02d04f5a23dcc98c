#pragma once
// Tells when hwmon chips come, go or change: the kernel's device events (a netlink uevent socket), read
// on a thread of its own. The handler runs on that thread and should only note the change; the key
// table is made again on the sampling queue. Where the socket cannot be opened (no netlink, a sandbox),
// nothing is watched and the periodic discovery still finds new chips.
#include <functional>
#include <string_view>
#include <thread>

namespace kestrune {

class HwmonWatch {
public:
    // `group`: the kernel's uevent multicast group; tests use the same group in a namespace of their own.
    explicit HwmonWatch(std::function<void()> onChange, unsigned group = 1);
    // Stops and joins the watcher thread.
    ~HwmonWatch();
    HwmonWatch(const HwmonWatch&) = delete;
    HwmonWatch& operator=(const HwmonWatch&) = delete;

    bool watching() const { return socket_ != -1; }

    // Whether one uevent message ("add@/devices/...\0ACTION=add\0SUBSYSTEM=hwmon\0...") is about an
    // hwmon device.
    static bool isHwmonEvent(std::string_view message);

private:
    void run();

    std::function<void()> onChange_;
    int socket_ = -1;
    int stop_ = -1;  // an eventfd that wakes the thread to end
    std::thread thread_;
};

}  // namespace kestrune
