#pragma once
// What libsensors reported about one hwmon chip, as plain values: the input of the pure mapping to
// sensors a source offers, so that tests can build it from fixture trees without libsensors.
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

struct HwmonChip {
    enum class Kind { temperature, fan, power };

    struct Feature {
        Kind kind = Kind::temperature;
        std::string name;   // the kernel's name of the channel, "temp3"
        std::string label;  // the driver's label, or the channel's name when it has none
        // Handles the reader gives back to read one value (libsensors subfeature numbers on a machine);
        // absent when the channel lacks that reading. `input` is the temperature, the fan's current speed
        // or the power.
        std::optional<int> input;
        std::optional<int> min;  // fans only
        std::optional<int> max;  // fans only
        // Temperatures: the chip's own alarm limit for the channel (its "max"), read once at discovery.
        std::optional<double> limit{};
        friend bool operator==(const Feature&, const Feature&) = default;
    };

    // One channel the device tree describes for a controller's hwmon device: which controller key it is.
    struct DeviceTreeChannel {
        Kind kind = Kind::temperature;
        std::string label;
        std::string key;
        friend bool operator==(const DeviceTreeChannel&, const DeviceTreeChannel&) = default;
    };

    std::string name;    // the chip's name as its driver gives it: "coretemp", "BAT0"
    std::string device;  // where the hwmon folder's `device` link points; empty for a virtual chip
    // What tells the device apart across boots and hardware changes (see device_address.h); empty for
    // a virtual chip.
    std::string address;
    std::string path;  // the hwmon folder as the kernel numbered it this boot; not stable across boots
    // For a drive's chip, the drive's model ("Samsung SSD 980 PRO 1TB"), which names its sensors; empty
    // where sysfs has none.
    std::string model{};
    // Whether the device behind the chip has runtime power management, so that it may sleep: then its
    // power state is looked at before its files are read (see device_power.h), and nothing else of it
    // is read while listing (its alarm limits are left unread).
    bool runtimePower = false;
    std::vector<Feature> features;
    std::vector<DeviceTreeChannel> deviceTree;
};

}  // namespace kestrune
