#pragma once
// Where readings come from: hwmon through libsensors, the battery, and whatever joins them. A source
// says what it offers as plain values; the key allocator turns every source's offer into the
// controller keys the stand-in service serves, and reads go back to the source by the sensor's place
// in its offer. Adding a source is one class that implements this and one line in the wiring.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/sensor.h"

namespace kestrune {

struct OfferedSensor {
    enum class Kind {
        temperature,  // degrees Celsius
        fan,          // rpm
        fanMinimum,   // rpm, the limit of the fan at `limits`
        fanMaximum,
        systemPower,  // watts the whole machine draws (never a component's own power)
    };

    // Stable across restarts and renumbering: the driver, the device and the channel
    // ("amdgpu@0000:03:00.0/temp1").
    std::string id;
    Kind kind = Kind::temperature;
    SensorGroup group = SensorGroup::other;  // temperatures: the group its key files under
    // The name shown for it ("Core 0", "edge · amdgpu", "Fan 7"); empty where a controller's own key
    // is named by the catalogue.
    std::string name{};
    std::string driver{};  // "amdgpu", "nvme"
    std::string device{};  // what the sensor belongs to; empty for a virtual one
    // Made-up keys are numbered by unit (a chip) within their group: sensors of one unit are offered
    // one after another.
    std::size_t unit = 0;
    // A controller's own key for it, which it keeps; none for a key to make up.
    std::optional<std::string> controllerKey{};
    std::string type = "flt";  // the controller type it is served in
    // For a board input that may float: the first reading from which it counts as not wired.
    std::optional<double> unwiredFrom{};
    std::size_t limits = 0;  // fanMinimum, fanMaximum: the place of their fan in the offer
    // A fan whose driver reports only its share of the maximum: read as a percentage, with a maximum of 100.
    bool shareOnly = false;
};

class SensorSource {
public:
    virtual ~SensorSource() = default;

    // What the source offers, in an order that does not depend on how the kernel numbered anything;
    // what joins later is offered after what was there. Changes only in rediscover().
    virtual const std::vector<OfferedSensor>& offered() const = 0;
    // One reading of the sensor at `sensor` in the offer; none when it does not answer or its device
    // sleeps. Never wakes a sleeping device.
    virtual std::optional<double> read(std::size_t sensor) = 0;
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
    // known), so the keys must be made again. Sensors that went keep their place and read nothing.
    virtual bool rediscover() { return false; }
};

}  // namespace kestrune
