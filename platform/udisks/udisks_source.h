#pragma once
// SATA and SAS drives' temperatures from their SMART data, as the disk service on the system bus last
// read it: for drives without a kernel sensor of their own (the drivetemp module is not loaded on most
// systems). What is read is the service's cached value, so a drive in standby is never woken: its last
// value stays, with the time the service read it (readAt). A drive that a drivetemp or nvme chip
// already shows is left to that chip. Each call comes from the sampling queue; the bus is never waited
// on except to list the drives again, with the bus's deadline.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sources/sensor_source.h"
#include "platform/udisks/hwmon_drives.h"
#include "platform/udisks/udisks_bus.h"

namespace kestrune {

class UDisksSource final : public SensorSource {
public:
    // Asked each time the drives are listed: which drives the kernel's sensors already show.
    using HwmonShows = std::function<HwmonDrives()>;

    // None without a system bus. Without the disk service on it the source offers nothing until the
    // service starts: it hears of it (the bus tells when the service's name gets an owner), and the
    // drives are listed at the next sample.
    static std::unique_ptr<UDisksSource> open(HwmonShows hwmon);
    UDisksSource(std::unique_ptr<UDisksBus> bus, HwmonShows hwmon);

    // A drive's sensor when it is one to show: SMART supported and enabled, and no kernel chip of its own.
    static std::optional<OfferedSensor> offer(const UDisksDrive& drive, const HwmonDrives& hwmon);

    const std::vector<OfferedSensor>& offered() const override { return offered_; }
    std::optional<double> read(std::size_t sensor) override;
    // Takes in what the service said since the last sample (new values, drives that came or went),
    // without waiting for anything.
    void lookAtDevices() override;
    bool changed() override;
    std::optional<std::int64_t> readAt(std::size_t sensor) const override;
    std::string describe(std::size_t sensor) const override { return offered_[sensor].name; }
    bool rediscover() override;

    UDisksBus& bus() { return *bus_; }

private:
    std::unique_ptr<UDisksBus> bus_;
    HwmonShows hwmon_;
    std::vector<OfferedSensor> offered_;
    std::vector<UDisksDrive> drives_;  // by place in the offer
    std::vector<bool> present_;        // by place in the offer
    bool changed_ = false;
};

}  // namespace kestrune
