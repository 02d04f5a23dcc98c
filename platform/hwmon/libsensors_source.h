#pragma once
// The machine's hwmon chips, through libsensors, as a sensor source: what the chips offer (HwmonOffer),
// one sysfs read per reading, and nothing of a chip read while its device sleeps. Its calls follow
// LibsensorsReader's threading rule.
#include <atomic>
#include <memory>
#include <vector>

#include "platform/hwmon/hwmon_offer.h"
#include "platform/hwmon/libsensors_reader.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

class LibsensorsSource final : public SensorSource {
public:
    explicit LibsensorsSource(std::unique_ptr<LibsensorsReader> reader);

    const std::vector<OfferedSensor>& offered() const override { return offer_.sensors; }
    std::optional<double> read(std::size_t sensor) override;
    // One look at the power state of each chip whose device can sleep; none at the others.
    void lookAtDevices() override;
    bool asleep(std::size_t sensor) const override;
    std::string describe(std::size_t sensor) const override;
    bool rediscover() override;

private:
    void offerChips();

    std::unique_ptr<LibsensorsReader> reader_;
    HwmonOffer offer_;
    // By chip, as last looked at. Atomic: an abandoned read (see DeadlineSource) may still look.
    std::unique_ptr<std::atomic<bool>[]> asleep_;
};

}  // namespace kestrune
