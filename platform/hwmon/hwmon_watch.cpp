/*
 * Listens for the kernel's device events on a netlink socket and calls a callback when one
 * concerns hwmon. A background thread waits on the socket and on an eventfd, which the destructor
 * writes to end the wait. The callback runs on that thread, so it must be fit to be called from
 * there.
 */
#include "platform/hwmon/hwmon_watch.h"
#include "platform/dispatch/thread_name.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace kestrune {

HwmonWatch::HwmonWatch(std::function<void()> onChange, unsigned group) : onChange_(std::move(onChange)) {
    socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = group;
    if (socket_ == -1 || stop_ == -1 ||
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Without a bound socket no thread starts; -1 marks that state, and the destructor still
        // closes the eventfd if it was opened.
        if (socket_ != -1) ::close(socket_);
        socket_ = -1;
        return;
    }
    thread_ = std::thread([this] {
        nameThisThread("kestrune.hwmon");
        run();
    });
}

HwmonWatch::~HwmonWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
        // Joined before the descriptors are closed, as the thread polls both until it returns.
        thread_.join();
    }
    if (socket_ != -1) ::close(socket_);
    if (stop_ != -1) ::close(stop_);
}

bool HwmonWatch::isHwmonEvent(std::string_view message) {
    // Fields are NUL-separated; the first is "action@devpath".
    while (!message.empty()) {
        const auto end = message.find('\0');
        // The whole field must match: in "add@/devices/x", NUL, "SUBSYSTEM=hwmon", the first field
        // is skipped and the second matches, even with no NUL after it.
        if (message.substr(0, end) == "SUBSYSTEM=hwmon") return true;
        if (end == std::string_view::npos) break;
        message.remove_prefix(end + 1);
    }
    return false;
}

void HwmonWatch::run() {
    std::array<char, 8192> buffer;
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;  // EINTR
        // Checked before the socket, so a steady stream of events cannot delay the stop.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLERR | POLLNVAL)) return;
            continue;
        }
        // At worst a message that is not the kernel's costs one listing of the chips.
        const ssize_t size = ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        // ENOBUFS: events were lost while the buffer was full; one of them may have been a chip.
        if (size < 0) {
            if (errno == ENOBUFS) onChange_();
            continue;
        }
        if (isHwmonEvent(std::string_view(buffer.data(), static_cast<std::size_t>(size)))) onChange_();
    }
}

}  // namespace kestrune
