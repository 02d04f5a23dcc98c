#pragma once
// Where readings come from: hwmon through libsensors, the battery, a GPU's library, the disk service,
// and whatever joins them. A source says what it offers (OfferedSensor: who each sensor is, what it is,
// its name and group) and reads it; the provider hands every source's readings to the sampler, read in
// one batch per source per sample. Adding a source is one class that implements this and one line in
// the wiring (machine_sources.cpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/sensor_sources.h"

namespace kestrune {

// A device whose reads its runtime power management counts as use (a GPU: the driver puts it back to
// sleep only after a few seconds without use) is read at most this often while awake, so that its idle
// timer can run out between reads; meanwhile its last reading is served, with when it was taken.
inline constexpr std::chrono::seconds spacedReadInterval{10};

class SensorSource {
public:
    virtual ~SensorSource() = default;

    // What the source offers, in an order that does not depend on how the kernel numbered anything;
    // what joins later is offered after what was there. Changes only in rediscover().
    virtual const std::vector<OfferedSensor>& offered() const = 0;
    // One reading of the sensor at `sensor` in the offer; none when it does not answer or its device
    // sleeps. Never wakes a sleeping device.
    virtual std::optional<double> read(std::size_t sensor) = 0;
    // One reading of each sensor at `wanted` (places in the offer), in that order: the sample's reads
    // of this source in one go. By default a read() each.
    virtual std::vector<std::optional<double>> readAll(const std::vector<std::size_t>& wanted) {
        std::vector<std::optional<double>> out;
        out.reserve(wanted.size());
        for (std::size_t sensor : wanted) out.push_back(read(sensor));
        return out;
    }
    // Once before each sample's reads: looks at which devices sleep, without waking any.
    virtual void lookAtDevices() {}
    // Whether the device of `sensor` slept when lookAtDevices last looked.
    virtual bool asleep(std::size_t /*sensor*/) const { return false; }
    // True once after the source learnt that its offer should be looked at again: it heard of a device
    // coming or going by itself (a service's signals, taken in at lookAtDevices), or a device woke and
    // told its name. The provider then calls rediscover() before the next sample.
    virtual bool changed() { return false; }
    // For a value the device gave earlier and that is served until it gives a new one (a drive in
    // standby): when it gave it, in seconds since 1970.
    virtual std::optional<std::int64_t> readAt(std::size_t /*sensor*/) const { return std::nullopt; }
    // What has stopped answering right now, as a user would recognise it ("nvme Composite").
    virtual std::vector<std::string> notAnswering() const { return {}; }
    // What the sensor at `sensor` is, as a user would recognise it in an error text.
    virtual std::string describe(std::size_t sensor) const { return offered()[sensor].id; }
    // Looks at the machine again: true when the offer changed (sensors joined, or a sensor's name became
    // known). Sensors that went keep their place and read nothing.
    virtual bool rediscover() { return false; }
};

}  // namespace kestrune
