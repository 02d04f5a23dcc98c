#pragma once
// Where the sampler's readings come from: the machine's sensor sources (hwmon, the battery, a GPU's
// library, the disk service) or the SMC client on a machine that has a controller, each behind this one
// port. A source says who each sensor is (its identity, which every setting and every stored series is
// kept under), what it is, and reads all of them in one go per sample. Asked on the sampling queue.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/sensor.h"

namespace kestrune {

// One sensor as its source offers it. Changes only when the source looks at the machine again.
struct OfferedSensor {
    enum class Kind {
        temperature,  // degrees Celsius
        fan,          // rpm
        fanMinimum,   // rpm, the limit of the fan at `limits`
        fanMaximum,
        systemPower,  // watts the whole machine draws (never a component's own power)
    };

    // Who the sensor is, stable across restarts, renumbering and hardware that joins or goes: the
    // driver, the device's stable address and the channel ("nvme@0000:03:00.0/temp1"), or a
    // controller's own key on a machine with one ("TC0P").
    std::string id;
    Kind kind = Kind::temperature;
    SensorGroup group = SensorGroup::other;  // temperatures
    // The name shown for it ("Core 0", "edge · amdgpu", "Fan 7"); empty where a controller's own key
    // is named by the catalogue.
    std::string name{};
    std::string driver{};  // "amdgpu", "nvme"
    std::string device{};  // what the sensor belongs to; empty for a virtual one
    // The chip it belongs to within its source: only the keys earlier versions made up were numbered
    // by it (see legacy_keys.h).
    std::size_t unit = 0;
    // A controller's own key for it, which is also its identity.
    std::optional<std::string> controllerKey{};
    std::string type = "flt";  // the controller type earlier versions served it in
    // For a board input that may float: the first reading from which it counts as not wired.
    std::optional<double> unwiredFrom{};
    std::size_t limits = 0;  // fanMinimum, fanMaximum: the place of their fan in the offer
    // A fan whose driver reports only its share of the maximum: read as a percentage, with a maximum of 100.
    bool shareOnly = false;

    friend bool operator==(const OfferedSensor&, const OfferedSensor&) = default;
};

// What one sensor gave at one sample.
struct SensorReading {
    std::optional<double> value{};  // none: it did not answer, or was not read
    // Its device sleeps: it was not read, since reading would wake the device.
    bool asleep = false;
    // For a value the device gave earlier and that stands until it gives a new one (a drive in
    // standby): when it gave it, in seconds since 1970.
    std::optional<std::int64_t> readAt{};

    friend bool operator==(const SensorReading&, const SensorReading&) = default;
};

// One sample of every source: what each sensor is, and what it gave, side by side.
struct SourceSample {
    // The same object from sample to sample while nothing joined or went, so that what is made of it
    // once can be kept.
    std::shared_ptr<const std::vector<OfferedSensor>> sensors;
    std::vector<SensorReading> readings;  // one per sensor
    // Sensors whose read is stuck past its deadline, as a user recognises them ("nvme Composite").
    std::vector<std::string> notAnswering;
    // Why nothing could be read at all (the controller's service cannot be opened).
    std::optional<std::string> error;
};

class SensorSources {
public:
    virtual ~SensorSources() = default;

    // One reading of every sensor but the temperatures in `skip` (identities the sampler dropped after
    // a failed read), each source read in one batch. A sensor whose device sleeps is not read.
    virtual SourceSample read(const std::set<std::string>& skip) = 0;

    // Chips can come, go or be renumbered while the program runs (a module reload, a GPU reset, a
    // hot-plug). Asked before each sample: looks at the machine again when it has been told the machine
    // changed, or when `periodic` (the sampler's periodic discovery); true when the sensors offered
    // changed.
    virtual bool refresh(bool /*periodic*/) { return false; }
};

}  // namespace kestrune
