#pragma once
// A private system bus with a disk service on it, for the tests that read drives as the program does:
// the stand-in (tests/support/udisks/udisks_standin.py, on Debian's python3-dbusmock) or the real
// udisksd where the machine can start it. While a PrivateSystemBus lives, DBUS_SYSTEM_BUS_ADDRESS
// points at it, so everything in the process that opens the system bus opens this one.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/child_process.h"

namespace kestrune::test {

// Debian's interpreter, which has dbusmock, whatever python3 comes first on PATH.
inline constexpr const char* debianPython = "/usr/bin/python3";

class PrivateSystemBus {
public:
    PrivateSystemBus() {
        if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) previous_ = old;
        int out = -1;
        daemon_ = spawnChild({"dbus-daemon", "--nofork", "--print-address=1",
                              "--config-file=" KESTRUNE_SOURCE_DIR "/tests/support/udisks/system-bus.conf"},
                             &out, true);
        if (daemon_ <= 0) return;
        // The daemon prints its address once it listens.
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out);
        if (!address_.empty()) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0) {
            bus_ = sd_bus_flush_close_unref(bus_);
            address_.clear();
        }
    }
    ~PrivateSystemBus() {
        sd_bus_flush_close_unref(bus_);
        stopChild(daemon_);
        if (previous_) {
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previous_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool up() const { return bus_ != nullptr; }
    const std::string& address() const { return address_; }
    // The test's own connection to it.
    sd_bus* bus() const { return bus_; }

    // Waits (on the bus, at most `timeout`) until `name` has an owner or, with `owned` false, has none.
    bool waitForName(const char* name, bool owned = true,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        sd_bus_slot* slot = nullptr;
        const std::string rule =
            std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
            name + "'";
        sd_bus_add_match(bus_, &slot, rule.c_str(), nullptr, nullptr);
        bool done = false;
        while (!(done = hasOwner(name) == owned) && std::chrono::steady_clock::now() < until) {
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
            sd_bus_wait(bus_, 200'000);
        }
        sd_bus_slot_unref(slot);
        return done;
    }

    bool hasOwner(const char* name) const {
        sd_bus_message* reply = nullptr;
        int has = 0;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", nullptr, &reply, "s", name) >= 0)
            sd_bus_message_read_basic(reply, 'b', &has);
        sd_bus_message_unref(reply);
        return has != 0;
    }

private:
    pid_t daemon_ = -1;
    std::string address_;
    std::optional<std::string> previous_;
    sd_bus* bus_ = nullptr;
};

// The drives of a machine with two SATA drives and no drivetemp module, as the stand-in's "drives": a
// Samsung SSD at 37 °C and, in standby for an hour before, a WD disk at 32 °C (sda and sdb).
inline std::string twoSataDrives() {
    std::ifstream in(KESTRUNE_SOURCE_DIR "/tests/support/udisks/two-sata-drives.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stand-in disk service on a private bus, with the drives `drivesJson` lists (the template's
// "drives" parameter, a JSON array).
class UDisksStandIn {
public:
    struct Drive {
        std::string name;  // its object's last element
        std::string model;
        std::string serial;
        std::string device;  // "/dev/sda"; empty for none
        bool ata = true;     // whether it has the SMART interface at all
        bool supported = true;
        bool enabled = true;
        double kelvin = 0;
        std::uint64_t updated = 0;
    };

    explicit UDisksStandIn(const PrivateSystemBus& bus, const std::string& drivesJson = "[]") : bus_(bus) {
        if (!bus.up()) return;
        service_ = spawnChild({debianPython, "-m", "dbusmock", "--template",
                               KESTRUNE_SOURCE_DIR "/tests/support/udisks/udisks_standin.py", "-p",
                               "{\"drives\": " + drivesJson + "}"},
                              nullptr, true);
        // It takes the name before it has made its drives; it answers once it has.
        if (service_ > 0 && (!bus.waitForName(name) || !call("GetCalls", ""))) stop();
    }
    ~UDisksStandIn() { stop(); }
    UDisksStandIn(const UDisksStandIn&) = delete;
    UDisksStandIn& operator=(const UDisksStandIn&) = delete;

    bool running() const { return service_ > 0; }
    void stop() {
        if (service_ <= 0) return;
        stopChild(service_);
        service_ = -1;
        bus_.waitForName(name, false);
    }

    // Each returns once the service has announced the change on the bus.
    bool addDrive(const Drive& d) {
        return call("AddDrive", "ssssbbbdt", d.name.c_str(), d.model.c_str(), d.serial.c_str(),
                    d.device.c_str(), int(d.ata), int(d.supported), int(d.enabled), d.kelvin, d.updated);
    }
    bool removeDrive(const std::string& drive) { return call("RemoveDrive", "s", drive.c_str()); }
    bool setSmart(const std::string& drive, double kelvin, std::uint64_t updated) {
        return call("SetSmart", "sdt", drive.c_str(), kelvin, updated);
    }
    bool setSmartEnabled(const std::string& drive, bool enabled) {
        return call("SetSmartEnabled", "sb", drive.c_str(), int(enabled));
    }

    static constexpr const char* name = "org.freedesktop.UDisks2";

private:
    template <typename... Args>
    bool call(const char* method, const char* types, Args... args) {
        const int r =
            sd_bus_call_method(bus_.bus(), name, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.Mock",
                               method, nullptr, nullptr, types, args...);
        return r >= 0;
    }

    const PrivateSystemBus& bus_;
    pid_t service_ = -1;
};

}  // namespace kestrune::test
