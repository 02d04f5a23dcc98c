#pragma once
// The machine's hwmon chips, through libsensors, as a sensor source: what the chips offer (HwmonOffer),
// one sysfs read per reading, and nothing of a chip read while its device sleeps. A GPU whose device can
// sleep counts a read of its sensors as use (its driver takes a runtime power reference for it), so
// while awake it is read at most every spacedReadInterval and its last readings served in between,
// with when they were taken. Its calls follow LibsensorsReader's threading rule.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/ports/clock.h"
#include "platform/hwmon/hwmon_offer.h"
#include "platform/hwmon/libsensors_reader.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

class LibsensorsSource final : public SensorSource {
public:
    // `clock` spaces a sleeping-capable GPU's reads and dates them; the system's clocks when none.
    explicit LibsensorsSource(std::unique_ptr<LibsensorsReader> reader,
                              std::shared_ptr<const Clock> clock = {});

    const std::vector<OfferedSensor>& offered() const override { return offer_.sensors; }
    std::optional<double> read(std::size_t sensor) override;
    // One look at the power state of each chip whose device can sleep; none at the others.
    void lookAtDevices() override;
    bool asleep(std::size_t sensor) const override;
    std::optional<std::int64_t> readAt(std::size_t sensor) const override;
    std::string describe(std::size_t sensor) const override;
    bool rediscover() override;

private:
    void offerChips();

    std::unique_ptr<LibsensorsReader> reader_;
    HwmonOffer offer_;
    // By chip, as last looked at. Atomic: an abandoned read (see DeadlineSource) may still look.
    std::unique_ptr<std::atomic<bool>[]> asleep_;

    // A spaced sensor's last reading, by place in the offer; none since its device last slept.
    struct Kept {
        bool spaced = false;
        std::optional<MonotonicTime> when{};
        std::int64_t at = 0;  // seconds since 1970
        std::optional<double> value{};
    };
    std::shared_ptr<const Clock> clock_;
    mutable std::mutex keptMutex_;  // the reader keeps, the sampling queue asks readAt
    std::vector<Kept> kept_;
};

}  // namespace kestrune
