#include "platform/hwmon/hwmon_watch.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "support/network_namespace.h"

namespace kestrune {
namespace {

using namespace std::literals;

TEST(HwmonWatch, TellsHwmonEventsFromEveryOtherDevice) {
    struct Case {
        std::string message;
        bool hwmon;
    };
    const Case cases[] = {
        {"add@/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/hwmon2\0ACTION=add\0"
         "DEVPATH=/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/hwmon2\0SUBSYSTEM=hwmon\0SEQNUM=4242"s,
         true},
        {"remove@/devices/virtual/thermal/thermal_zone0/hwmon0\0ACTION=remove\0SUBSYSTEM=hwmon"s, true},
        {"change@/devices/platform/coretemp.0\0ACTION=change\0SUBSYSTEM=platform\0SEQNUM=1"s, false},
        // A value that only contains the word, and a field cut short, are not it.
        {"add@/x\0DEVNAME=hwmon\0SUBSYSTEM=hwmon2\0"s, false},
        {"add@/x\0SUBSYSTEM=hwmo"s, false},
        {""s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HwmonWatch::isHwmonEvent(c.message), c.hwmon) << c.message;
}

// A device event sent to the group in a network namespace of the test's own (the kernel's own events
// stay in the machine's), to a watcher started there.
TEST(HwmonWatch, AnHwmonEventOnTheSocketCallsTheHandlerOnce) {
    test::NetworkNamespace ns;
    if (!ns.enter()) GTEST_SKIP() << "a network namespace needs root";
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    {
        HwmonWatch watch([&] {
            std::lock_guard lock(mutex);
            ++calls;
            changed.notify_all();
        });
        if (!watch.watching()) GTEST_SKIP() << "no uevent socket here";
        const int sender = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        ASSERT_NE(sender, -1);
        sockaddr_nl to{};
        to.nl_family = AF_NETLINK;
        to.nl_groups = 1;
        auto send = [&](const std::string& message) {
            return ::sendto(sender, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                            sizeof to);
        };
        if (send("change@/devices/platform/x\0SUBSYSTEM=platform"s) < 0) {
            ::close(sender);
            GTEST_SKIP() << "sending to the uevent group needs CAP_NET_ADMIN";
        }
        ASSERT_GT(send("add@/devices/virtual/hwmon/hwmon9\0ACTION=add\0SUBSYSTEM=hwmon"s), 0);
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, 10s, [&] { return calls > 0; }));
        lock.unlock();
        ::close(sender);
    }
    ns.leave();
    // Joined with the watcher: the platform message counted for nothing.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kestrune
