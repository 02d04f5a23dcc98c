#include "platform/nvml/nvml_source.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <map>

#include "platform/files/device_power.h"
#include "platform/files/file_reader.h"

namespace kestrune {

namespace {

constexpr std::string_view nvidiaVendor = "0x10de";
constexpr std::string_view displayClass = "0x03";  // VGA, XGA, 3D and other display controllers

// One line on stderr, once per process: a machine with an NVIDIA GPU but no usable library says why
// its GPU is not listed, and says it once.
void tellOnce(const std::string& why) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        std::fprintf(stderr, "kestrune: NVIDIA GPU sensors not shown: %s\n", why.c_str());
}

}  // namespace

struct NvmlSource::Api {
    void* library = nullptr;
    NvmlInit init = nullptr;
    NvmlShutdown shutdown = nullptr;
    NvmlDeviceGetHandleByPciBusId handleByPciBusId = nullptr;
    NvmlDeviceGetName name = nullptr;
    NvmlDeviceGetTemperature temperature = nullptr;
    NvmlDeviceGetFanSpeed fanSpeed = nullptr;

    ~Api() {
        if (library) ::dlclose(library);
    }
};

std::vector<std::string> NvmlSource::gpus(const std::string& pciRoot) {
    std::vector<std::string> out;
    for (const auto& address : files::listFolder(pciRoot)) {
        const std::string device = pciRoot + "/" + address;
        if (files::readText(device + "/vendor") != nvidiaVendor) continue;
        const auto type = files::readText(device + "/class");
        if (type && type->starts_with(displayClass)) out.push_back(address);
    }
    return out;
}

std::unique_ptr<NvmlSource> NvmlSource::open(const Options& options) {
    auto addresses = gpus(options.pciRoot);
    if (addresses.empty()) return nullptr;
    auto api = std::make_unique<Api>();
    api->library = ::dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!api->library) {
        tellOnce(options.library + " could not be loaded (is NVIDIA's driver installed?)");
        return nullptr;
    }
    bool complete = true;
    auto find = [&](auto& function, const char* symbol) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(api->library, symbol));
        if (!function && complete) tellOnce(options.library + " has no " + symbol);
        complete = complete && function;
    };
    find(api->init, nvml::initName);
    find(api->shutdown, nvml::shutdownName);
    find(api->handleByPciBusId, nvml::handleByPciBusIdName);
    find(api->name, nvml::nameName);
    find(api->temperature, nvml::temperatureName);
    find(api->fanSpeed, nvml::fanSpeedName);
    if (!complete) return nullptr;
    std::unique_ptr<NvmlSource> source(new NvmlSource(options, std::move(api), std::move(addresses)));
    source->lookAtDevices();
    source->makeOffer();
    return source;
}

NvmlSource::NvmlSource(Options options, std::unique_ptr<Api> api, std::vector<std::string> addresses)
    : options_(std::move(options)), api_(std::move(api)) {
    for (auto& address : addresses) gpus_.push_back(Gpu{std::move(address)});
}

NvmlSource::~NvmlSource() {
    shutDown();
}

void NvmlSource::shutDown() {
    if (!up_) return;
    api_->shutdown();
    up_ = false;
    for (Gpu& gpu : gpus_) gpu.handle = nullptr;
}

void NvmlSource::lookAtDevices() {
    bool anyAwake = false;
    for (Gpu& gpu : gpus_) {
        gpu.asleep = device_power::asleep(options_.pciRoot + "/" + gpu.address);
        anyAwake = anyAwake || !gpu.asleep;
    }
    // Starting NVML wakes every GPU; so does keeping it up.
    if (!anyAwake) return shutDown();
    if (!up_) up_ = api_->init() == nvml::success;
    if (!up_) return;
    for (Gpu& gpu : gpus_) {
        if (gpu.asleep) continue;
        if (!gpu.handle && api_->handleByPciBusId(gpu.address.c_str(), &gpu.handle) != nvml::success)
            gpu.handle = nullptr;
        if (!gpu.handle || gpu.learnt) continue;
        char name[nvml::nameLength] = {};
        if (api_->name(gpu.handle, name, sizeof name) == nvml::success) gpu.name = name;
        unsigned int percent = 0;
        gpu.hasFan = api_->fanSpeed(gpu.handle, &percent) == nvml::success;
        gpu.learnt = learnt_ = true;
    }
}

bool NvmlSource::asleep(std::size_t sensor) const {
    const Gpu& gpu = gpus_[readings_[sensor].gpu];
    return gpu.asleep || !gpu.handle;
}

std::optional<double> NvmlSource::read(std::size_t sensor) {
    const Reading& reading = readings_[sensor];
    const Gpu& gpu = gpus_[reading.gpu];
    if (gpu.asleep || !gpu.handle) return std::nullopt;
    unsigned int value = 0;
    switch (reading.kind) {
        case OfferedSensor::Kind::temperature:
            if (api_->temperature(gpu.handle, nvml::temperatureGpu, &value) != nvml::success)
                return std::nullopt;
            return value;
        case OfferedSensor::Kind::fan:
            if (api_->fanSpeed(gpu.handle, &value) != nvml::success) return std::nullopt;
            return value;
        case OfferedSensor::Kind::fanMaximum:
            return 100;
        default:
            return std::nullopt;
    }
}

std::string NvmlSource::describe(std::size_t sensor) const {
    return offered_[sensor].name;
}

bool NvmlSource::changed() {
    return learnt_;
}

bool NvmlSource::rediscover() {
    if (!learnt_) return false;
    makeOffer();
    return true;
}

// Each GPU by its name (numbered from the second of the same name on), in address order: its
// temperature, and its fan where it has one.
void NvmlSource::makeOffer() {
    learnt_ = false;
    offered_.clear();
    readings_.clear();
    std::map<std::string, int> seen;
    for (std::size_t g = 0; g < gpus_.size(); ++g) {
        const Gpu& gpu = gpus_[g];
        std::string name = gpu.name.empty() ? "NVIDIA GPU" : gpu.name;
        if (const int n = ++seen[name]; n > 1) name += " " + std::to_string(n);
        const std::string id = "nvidia@" + gpu.address;
        auto offer = [&](OfferedSensor sensor) {
            sensor.id = id + "/" + sensor.id;
            sensor.driver = "nvidia";
            sensor.device = gpu.address;
            sensor.unit = g;
            readings_.push_back({g, sensor.kind});
            offered_.push_back(std::move(sensor));
            return offered_.size() - 1;
        };
        offer({.id = "temperature", .group = SensorGroup::gpu, .name = name});
        if (!gpu.hasFan) continue;
        const std::size_t fan =
            offer({.id = "fan", .kind = OfferedSensor::Kind::fan, .name = name + " fan", .shareOnly = true});
        offer({.id = "fan_max", .kind = OfferedSensor::Kind::fanMaximum, .limits = fan});
    }
}

}  // namespace kestrune
