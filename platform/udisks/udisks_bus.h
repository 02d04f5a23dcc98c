#pragma once
// The disk service's drives as it publishes them on the system bus: their SMART temperature as the
// service last read it, and which block devices they are. Only the service's cached properties are
// read, so nothing here ever touches a disk (a drive in standby stays in standby); SmartUpdate, which
// would, is never called. Not thread-safe: one thread at a time, which is the sampling queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

namespace kestrune {

struct UDisksDrive {
    std::string object;  // its object path, which the service derives from vendor, model and serial
    std::string model;   // "Samsung SSD 870 EVO 1TB"
    std::string serial;
    std::vector<std::string> blockDevices;  // whole-disk devices of it, "sda"
    bool hasSmart = false;                  // it has the ATA interface at all
    bool smartSupported = false;
    bool smartEnabled = false;
    double temperatureKelvin = 0;    // 0: not known
    std::uint64_t smartUpdated = 0;  // when the service read it, seconds since 1970; 0: never

    friend bool operator==(const UDisksDrive&, const UDisksDrive&) = default;
};

class UDisksBus {
public:
    static constexpr const char* service = "org.freedesktop.UDisks2";

    // The system bus, followed for the disk service, which may start later (at login the tray may come
    // up first) and stop and come back: its name's owner is followed, and the service is never started
    // for us. None without a system bus. Never blocks longer than `timeoutMs` per call.
    static std::unique_ptr<UDisksBus> connect(std::uint64_t timeoutMs = 1000);
    ~UDisksBus();
    UDisksBus(const UDisksBus&) = delete;
    UDisksBus& operator=(const UDisksBus&) = delete;

    // Every drive the service knows, with its block devices; none when the service does not answer.
    std::optional<std::vector<UDisksDrive>> drives();

    // Handles what the bus has brought since the last call, without waiting: SMART properties that
    // changed update `known` in place (by object path); true when drives or block devices came or went,
    // or the service stopped or started, so the drives should be listed again.
    bool drain(std::vector<UDisksDrive>& known);
    // Returns once everything the bus sent this connection before now has arrived, so that the next
    // drain sees it: a round trip to the bus. For tests, which change the service and then look.
    void sync();
    // Whether the service was there when last looked (it may start later, go away and come back).
    bool serviceRunning() const { return running_; }

private:
    explicit UDisksBus(sd_bus* bus, std::uint64_t timeoutMs);
    bool listen();
    friend struct UDisksSignals;  // its handlers are sd-bus callbacks

    sd_bus* bus_;
    std::uint64_t timeoutMs_;
    std::vector<sd_bus_slot*> slots_;
    bool running_ = true;
    // While draining: what the handlers found.
    std::vector<UDisksDrive>* known_ = nullptr;
    bool changed_ = false;
};

}  // namespace kestrune
