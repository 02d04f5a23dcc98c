#pragma once
// NVIDIA GPUs on NVIDIA's own driver, which publishes no hwmon chip: the temperature and the fan through
// NVML, loaded at run time. NVML wakes every GPU it touches (initialising it included), so the GPUs are
// found in sysfs (vendor 0x10de, a display class) and their runtime power state is looked at first: no
// NVML function is called while every NVIDIA GPU sleeps, NVML is shut down when they all go to sleep,
// and a sleeping GPU is never asked anything.
//
// NVML reports a fan's speed only as a share of its maximum, so a fan is offered as a reading whose
// "rpm" is that percentage, with a maximum of 100: its share comes out right, and no rpm is invented.
#include <memory>
#include <string>
#include <vector>

#include "platform/nvml/nvml_api.h"
#include "platform/sources/sensor_source.h"

namespace kestrune {

struct NvmlOptions {
    std::string pciRoot = "/sys/bus/pci/devices";
    std::string library = "libnvidia-ml.so.1";  // found through the loader's usual search path
};

class NvmlSource final : public SensorSource {
public:
    using Options = NvmlOptions;

    // None where the machine has no NVIDIA GPU (nothing is loaded then), or where the library or one of
    // the functions it needs is missing (said once on stderr).
    static std::unique_ptr<NvmlSource> open(const Options& options = {});
    // Shuts NVML down, if it is up, and unloads it.
    ~NvmlSource() override;
    NvmlSource(const NvmlSource&) = delete;
    NvmlSource& operator=(const NvmlSource&) = delete;

    const std::vector<OfferedSensor>& offered() const override { return offered_; }
    std::optional<double> read(std::size_t sensor) override;
    // Looks at each GPU's power state; starts NVML when one is awake and it is not up, learns an awake
    // GPU's name and fan, and shuts NVML down when every GPU sleeps.
    void lookAtDevices() override;
    // A GPU counts as asleep until NVML has a handle for it, so that nothing is read or dropped while it
    // wakes.
    bool asleep(std::size_t sensor) const override;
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
        nvmlDevice_t handle = nullptr;  // while NVML is up and the GPU awake
        bool learnt = false;            // name and fan asked once
        bool hasFan = false;
    };
    struct Reading {
        std::size_t gpu = 0;
        OfferedSensor::Kind kind = OfferedSensor::Kind::temperature;
    };

    NvmlSource(Options options, std::unique_ptr<Api> api, std::vector<std::string> addresses);
    void makeOffer();
    void shutDown();

    Options options_;
    std::unique_ptr<Api> api_;
    std::vector<Gpu> gpus_;
    bool up_ = false;
    bool learnt_ = false;  // a GPU's name or fan was learnt since the offer was made
    std::vector<OfferedSensor> offered_;
    std::vector<Reading> readings_;  // one per offered sensor
};

}  // namespace kestrune
