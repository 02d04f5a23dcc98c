#pragma once
// NVIDIA GPUs on NVIDIA's own driver, which publishes no hwmon chip: the temperature and the fan through
// NVML, loaded at run time. NVML wakes every GPU it touches (initialising it included), and while it is
// initialised it holds the GPUs' device files open, which the driver's runtime power management counts
// as use: a GPU in use is never put back to sleep. So the GPUs are found in sysfs (vendor 0x10de, a
// display class) and their runtime power state is looked at first; a sleeping GPU is never asked
// anything; an awake one is read at most every readInterval, in one short NVML session (started, read,
// shut down), and between reads its last reading is served with the time it was taken (readAt), as a
// drive in standby's is. Between sessions nothing is held, so the driver's idle timer runs.
//
// Every NVML call, starting it included, is made in read() (DeadlineSource bounds it), never while
// looking at the devices or listing them, so a driver that takes long to start costs one deadline. A
// start that fails is a state: said once on stderr with NVML's own words, the awake GPUs reported as
// not answering, and tried again no more than once a minute (backing off), or at once when a GPU's
// power state changes.
//
// NVML reports a fan's speed only as a share of its maximum, so a fan is offered as a reading whose
// "rpm" is that percentage, with a maximum of 100: its share comes out right, and no rpm is invented.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/clock.h"
#include "platform/nvml/nvml_api.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

struct NvmlOptions {
    std::string pciRoot = "/sys/bus/pci/devices";
    std::string library = "libnvidia-ml.so.1";  // found through the loader's usual search path
    // What spaces the reads and dates them; the system's clocks when none.
    std::shared_ptr<const Clock> clock{};
};

class NvmlSource final : public SensorSource {
public:
    using Options = NvmlOptions;

    // The driver's idle timer is a few seconds (5 on current drivers): reads this far apart leave it
    // room to run out between them.
    static constexpr std::chrono::seconds readInterval = spacedReadInterval;
    // After a start that failed, the next is tried this long after, doubling up to the longest.
    static constexpr std::chrono::seconds firstRetry{60};
    static constexpr std::chrono::seconds longestRetry{600};

    // None where the machine has no NVIDIA GPU (nothing is loaded then), or where the library or one of
    // the functions it needs is missing (said once on stderr). Calls no NVML function.
    static std::unique_ptr<NvmlSource> open(const Options& options = {});
    ~NvmlSource() override;
    NvmlSource(const NvmlSource&) = delete;
    NvmlSource& operator=(const NvmlSource&) = delete;

    const std::vector<OfferedSensor>& offered() const override { return offered_; }
    // Reads every awake GPU that is due in one NVML session, then serves this sensor's last reading.
    std::optional<double> read(std::size_t sensor) override;
    // Each GPU's power state, from sysfs only.
    void lookAtDevices() override;
    bool asleep(std::size_t sensor) const override;
    std::optional<std::int64_t> readAt(std::size_t sensor) const override;
    std::vector<std::string> notAnswering() const override;
    std::string describe(std::size_t sensor) const override;
    bool rediscover() override;
    bool changed() override;

    // The NVIDIA display devices under `pciRoot`, by PCI address ("0000:01:00.0"), in address order.
    static std::vector<std::string> gpus(const std::string& pciRoot);

private:
    struct Api;
    struct Gpu {
        std::string address;
        std::string name{};  // NVML's, once learnt
        bool asleep = true;
        bool learnt = false;  // name and fan asked once
        bool hasFan = false;
        // The last reading, served until the next is due; none since the GPU last slept.
        std::optional<MonotonicTime> readWhen{};
        std::int64_t readAt = 0;  // when, in seconds since 1970
        std::optional<double> celsius{};
        std::optional<double> fanPercent{};
    };
    struct Reading {
        std::size_t gpu = 0;
        OfferedSensor::Kind kind = OfferedSensor::Kind::temperature;
    };

    NvmlSource(Options options, std::unique_ptr<Api> api, std::vector<std::string> addresses);
    bool due(const Gpu& gpu, MonotonicTime now) const;
    // Its last reading no longer holds.
    static void forget(Gpu& gpu);
    // One NVML session over every awake GPU that is due.
    void readDueGpus();
    void makeOffer();

    Options options_;
    std::unique_ptr<Api> api_;
    // One session at a time: a reader left stuck in NVML keeps it, and a fresh reader serves what was
    // read before rather than racing it.
    std::mutex session_;
    // What the reader and the sampling queue share; never held across an NVML call.
    mutable std::mutex mutex_;
    std::vector<Gpu> gpus_;
    // NVML's words for why it did not start, while it does not.
    std::optional<std::string> failure_;
    MonotonicTime nextStart_{};
    std::chrono::seconds retry_ = firstRetry;
    bool startNow_ = false;   // a GPU's power state changed since the start failed
    bool lookAgain_ = false;  // the sampler should read the GPUs again, having given up on them
    bool learnt_ = false;     // a GPU's name or fan was learnt since the offer was made
    std::vector<OfferedSensor> offered_;
    std::vector<Reading> readings_;  // one per offered sensor
};

}  // namespace kestrune
