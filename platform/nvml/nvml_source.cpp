/*
 * Finds NVIDIA display devices in sysfs and serves their temperature and fan from stored readings
 * that short NVML sessions refresh. open() loads the library, looks at the power states and makes
 * a first offer. After that read() starts a session through readDueGpus() when its GPU is due,
 * then answers from what is stored. A session that learns a name or fan, or works again after a
 * failed start, raises a flag that changed() reports and rediscover() consumes. session_ is taken
 * before mutex_, and mutex_ is released while NVML is called.
 */
#include "platform/nvml/nvml_source.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/clock/system_clock.h"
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

// Clearing readWhen makes due() true as soon as the GPU is awake. The name and hasFan stay, since
// sleep does not change them. The caller holds mutex_.
void NvmlSource::forget(Gpu& gpu) {
    gpu.readWhen.reset();
    gpu.celsius.reset();
    gpu.fanPercent.reset();
}

// Owns the library handle. The function pointers lead into the loaded library, so they hold no
// longer than this object does; the destructor's null check covers a dlopen that failed.
struct NvmlSource::Api {
    void* library = nullptr;
    NvmlInit init = nullptr;
    NvmlShutdown shutdown = nullptr;
    NvmlErrorString errorString = nullptr;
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
        // An absent vendor text differs from the constant too, so such a device is skipped.
        if (files::readText(device + "/vendor") != nvidiaVendor) continue;
        const auto type = files::readText(device + "/class");
        // A prefix is compared because the class also carries a subclass and interface: 0x030000
        // (VGA) and 0x030200 (3D) pass, while a graphics card's audio function, 0x040300, does
        // not.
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
    // Looks up one symbol and stores it as the type of the pointer it fills. Once one is missing,
    // complete stays false, so the first missing name is the one told.
    auto find = [&](auto& function, const char* symbol) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(api->library, symbol));
        if (!function && complete) tellOnce(options.library + " has no " + symbol);
        complete = complete && function;
    };
    find(api->init, nvml::initName);
    find(api->shutdown, nvml::shutdownName);
    find(api->errorString, nvml::errorStringName);
    find(api->handleByPciBusId, nvml::handleByPciBusIdName);
    find(api->name, nvml::nameName);
    find(api->temperature, nvml::temperatureName);
    find(api->fanSpeed, nvml::fanSpeedName);
    if (!complete) return nullptr;
    std::unique_ptr<NvmlSource> source(new NvmlSource(options, std::move(api), std::move(addresses)));
    // Each Gpu starts out marked asleep, so without this look read() would return nothing. No name
    // or fan is known yet: two GPUs are first offered as "NVIDIA GPU" and "NVIDIA GPU 2", with a
    // temperature each.
    source->lookAtDevices();
    source->makeOffer();
    return source;
}

NvmlSource::NvmlSource(Options options, std::unique_ptr<Api> api, std::vector<std::string> addresses)
    : options_(std::move(options)), api_(std::move(api)) {
    if (!options_.clock) options_.clock = std::make_shared<SystemClock>();
    for (auto& address : addresses) gpus_.push_back(Gpu{std::move(address)});
}

// Nothing to shut down: no session outlives the read that opened it.
NvmlSource::~NvmlSource() = default;

void NvmlSource::lookAtDevices() {
    std::vector<bool> asleep;
    // The power states are gathered before the lock is taken, so a slow sysfs read does not hold
    // up a reader.
    for (const Gpu& gpu : gpus_) asleep.push_back(device_power::asleep(options_.pciRoot + "/" + gpu.address));
    std::lock_guard lock(mutex_);
    bool switched = false;
    for (std::size_t g = 0; g < gpus_.size(); ++g) {
        Gpu& gpu = gpus_[g];
        // Compared before the new state is stored; the other way round no switch would ever show.
        switched = switched || gpu.asleep != asleep[g];
        gpu.asleep = asleep[g];
        // What it read before it slept is not what it is once it wakes: read it at once then.
        if (gpu.asleep) forget(gpu);
    }
    // A GPU woke or went to sleep: the driver may have come up with it, so a start that failed is tried
    // again now, and the sampler reads the GPUs again.
    if (switched && failure_) startNow_ = lookAgain_ = true;
}

bool NvmlSource::asleep(std::size_t sensor) const {
    std::lock_guard lock(mutex_);
    return gpus_[readings_[sensor].gpu].asleep;
}

// A GPU with no reading, whether new or forgotten, is due at once. The caller holds mutex_.
bool NvmlSource::due(const Gpu& gpu, MonotonicTime now) const {
    return !gpu.asleep && (!gpu.readWhen || now - *gpu.readWhen >= readInterval);
}

std::optional<double> NvmlSource::read(std::size_t sensor) {
    const Reading reading = readings_[sensor];
    bool readNow = false;
    {
        // This lock must end before readDueGpus(), which takes mutex_ itself. The state is checked
        // again afterwards because the GPU may have gone to sleep or the session may have brought
        // nothing.
        std::lock_guard lock(mutex_);
        const Gpu& gpu = gpus_[reading.gpu];
        if (gpu.asleep) return std::nullopt;
        readNow = due(gpu, options_.clock->uptime());
    }
    // The session covers the GPU's fan as well as its temperature, so the next sensor of the same
    // GPU finds a fresh reading and starts no session.
    if (readNow) readDueGpus();
    std::lock_guard lock(mutex_);
    const Gpu& gpu = gpus_[reading.gpu];
    if (gpu.asleep || !gpu.readWhen) return std::nullopt;
    switch (reading.kind) {
        case OfferedSensor::Kind::temperature:
            return gpu.celsius;
        case OfferedSensor::Kind::fan:
            return gpu.fanPercent;
        case OfferedSensor::Kind::fanMaximum:
            return 100;
        default:
            return std::nullopt;
    }
}

void NvmlSource::readDueGpus() {
    std::unique_lock session(session_, std::try_to_lock);
    // Another thread is in a session: return without waiting, and read() serves the last reading
    // if there is one.
    if (!session) return;
    // Carries a GPU's address and what to ask into the session and the answers out of it, so that
    // gpus_ is not touched while mutex_ is free.
    struct Read {
        std::size_t gpu = 0;
        std::string address;
        bool learn = false;
        bool hasFan = false;
        std::optional<std::string> name{};
        std::optional<double> celsius{};
        std::optional<double> fanPercent{};
    };
    std::vector<Read> reads;
    {
        std::lock_guard lock(mutex_);
        const MonotonicTime now = options_.clock->uptime();
        // After a failed start nothing is tried until nextStart_, unless a power switch set
        // startNow_. That flag is cleared below, so one switch buys one early try.
        if (failure_ && now < nextStart_ && !startNow_) return;
        startNow_ = false;
        for (std::size_t g = 0; g < gpus_.size(); ++g) {
            const Gpu& gpu = gpus_[g];
            if (due(gpu, now)) reads.push_back({g, gpu.address, !gpu.learnt, gpu.hasFan});
        }
    }
    if (reads.empty()) return;

    if (const nvmlReturn_t error = api_->init(); error != nvml::success) {
        const char* text = api_->errorString(error);
        const std::string why = text && *text ? text : "error " + std::to_string(error);
        std::lock_guard lock(mutex_);
        // The same reason is printed once however often the start is retried; a different reason,
        // or a failure after a success, is printed again.
        if (!failure_ || *failure_ != why)
            std::fprintf(stderr,
                         "kestrune: NVML did not start (%s); NVIDIA GPUs are not read until it does\n",
                         why.c_str());
        failure_ = why;
        // The wait is used before it is doubled, so failures in a row wait 60, 120, 240, 480 and
        // then 600 seconds, where the cap holds it.
        nextStart_ = options_.clock->uptime() + retry_;
        retry_ = std::min(retry_ * 2, longestRetry);
        // These readings are past their interval. Dropping them makes read() return nothing
        // instead of an old temperature, and the GPUs stay due for the next try.
        for (const Read& read : reads) forget(gpus_[read.gpu]);
        return;
    }
    for (Read& read : reads) {
        nvmlDevice_t handle = nullptr;
        if (api_->handleByPciBusId(read.address.c_str(), &handle) != nvml::success || !handle) continue;
        unsigned int value = 0;
        if (read.learn) {
            char name[nvml::nameLength] = {};
            if (api_->name(handle, name, sizeof name) == nvml::success) read.name = name;
        }
        if (api_->temperature(handle, nvml::temperatureGpu, &value) == nvml::success) read.celsius = value;
        // Whether it has a fan is learnt from the first answer, which is also its first reading.
        if (read.learn || read.hasFan) {
            const bool answered = api_->fanSpeed(handle, &value) == nvml::success;
            if (answered) read.fanPercent = value;
            // Settled at the first asking alone: a fan that fails to answer later stays offered
            // and merely has no reading.
            if (read.learn) read.hasFan = answered;
        }
    }
    // Ends the session before mutex_ is taken, so the GPUs are let go without waiting for another
    // thread.
    api_->shutdown();

    std::lock_guard lock(mutex_);
    // Two clocks for two uses: uptime spaces the reads and is unaffected by changes to the wall
    // clock, while the Unix time is what readAt() reports.
    const MonotonicTime now = options_.clock->uptime();
    const auto at = static_cast<std::int64_t>(options_.clock->now().unixSeconds());
    // A start that failed before and works now: the sampler may have given up on the GPUs.
    if (failure_) lookAgain_ = true;
    failure_.reset();
    retry_ = firstRetry;
    for (Read& read : reads) {
        Gpu& gpu = gpus_[read.gpu];
        if (read.learn) {
            // Stored even if the GPU has fallen asleep since, because a name and a fan do not go
            // stale as a temperature does.
            if (read.name) gpu.name = std::move(*read.name);
            gpu.hasFan = read.hasFan;
            gpu.learnt = learnt_ = true;
        }
        // It may have slept meanwhile: what it read then is stale the moment it wakes.
        if (gpu.asleep) continue;
        gpu.readWhen = now;
        gpu.readAt = at;
        // An empty answer replaces the earlier value too, so a query that failed shows as no
        // reading.
        gpu.celsius = read.celsius;
        gpu.fanPercent = read.fanPercent;
    }
}

std::optional<std::int64_t> NvmlSource::readAt(std::size_t sensor) const {
    const Reading& reading = readings_[sensor];
    // Only the temperature carries a date; fan sensors give none.
    if (reading.kind != OfferedSensor::Kind::temperature) return std::nullopt;
    std::lock_guard lock(mutex_);
    const Gpu& gpu = gpus_[reading.gpu];
    if (gpu.asleep || !gpu.readWhen) return std::nullopt;
    return gpu.readAt;
}

std::vector<std::string> NvmlSource::notAnswering() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    if (!failure_) return out;
    for (std::size_t s = 0; s < readings_.size(); ++s) {
        const Reading& reading = readings_[s];
        // Each GPU has one temperature sensor, so an awake GPU is named once and its fan adds no
        // second entry.
        if (reading.kind == OfferedSensor::Kind::temperature && !gpus_[reading.gpu].asleep)
            out.push_back(offered_[s].name);
    }
    return out;
}

std::string NvmlSource::describe(std::size_t sensor) const {
    return offered_[sensor].name;
}

bool NvmlSource::changed() {
    std::lock_guard lock(mutex_);
    return learnt_ || lookAgain_;
}

bool NvmlSource::rediscover() {
    std::lock_guard lock(mutex_);
    // Cleared whether or not the offer is rebuilt. A recovered start alone returns true with the
    // offer unchanged, which is enough to have the GPUs read again.
    const bool again = std::exchange(lookAgain_, false);
    if (!learnt_) return again;
    makeOffer();
    return true;
}

// Each GPU by its name (numbered from the second of the same name on), in address order: its
// temperature, and its fan where it has one.
void NvmlSource::makeOffer() {
    // Takes no lock itself: rediscover() holds mutex_, and open() calls it before anyone else has
    // the source.
    learnt_ = false;
    offered_.clear();
    readings_.clear();
    std::map<std::string, int> seen;
    for (std::size_t g = 0; g < gpus_.size(); ++g) {
        const Gpu& gpu = gpus_[g];
        std::string name = gpu.name.empty() ? "NVIDIA GPU" : gpu.name;
        if (const int n = ++seen[name]; n > 1) name += " " + std::to_string(n);
        // Built from the PCI address, not the name, so an id such as
        // nvidia@0000:01:00.0/temperature stays the same when the real name is learnt.
        const std::string id = "nvidia@" + gpu.address;
        auto offer = [&](OfferedSensor sensor) {
            sensor.id = id + "/" + sensor.id;
            sensor.driver = "nvidia";
            sensor.device = gpu.address;
            sensor.unit = g;
            // Pushed in step with offered_, so one index serves both. A rebuild can shift it: once
            // the first of two GPUs shows a fan, the second's temperature moves from 1 to 3.
            readings_.push_back({g, sensor.kind});
            offered_.push_back(std::move(sensor));
            return offered_.size() - 1;
        };
        offer({.id = "temperature", .group = SensorGroup::gpu, .name = name});
        if (!gpu.hasFan) continue;
        const std::size_t fan =
            offer({.id = "fan", .kind = OfferedSensor::Kind::fan, .name = name + " fan", .shareOnly = true});
        // limits holds the index that offer() returned for the fan, tying this maximum to it, so
        // the fan must be offered first.
        offer({.id = "fan_max", .kind = OfferedSensor::Kind::fanMaximum, .limits = fan});
    }
}

}  // namespace kestrune
