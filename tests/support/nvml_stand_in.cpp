// A stand-in for NVIDIA's management library, built as libnvidia-ml.so.1 from NVML's published C API: only
// the functions the program uses, GPUs and failures set by the test, and a log of every call, so a test
// can prove that a sleeping GPU was asked nothing, not even to start. Built a second time without
// nvmlDeviceGetFanSpeed (KESTRUNE_NVML_PARTIAL) for a library that lacks a symbol.
//
// A GPU can also follow the driver's runtime power management, in the test's own time: it wakes when
// anything uses it (an NVML call, or another program for a while) and goes back to sleep once nothing
// has used it for the idle time (5 s on current drivers), where an initialised NVML counts as use for
// as long as it is up, since it holds the device files open. Its state is written to its sysfs folder
// as the kernel shows it (power/runtime_status, power_state).
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Gpu {
    std::string busId;
    std::string name;
    unsigned int celsius = 0;
    int fanPercent = -1;  // none: the GPU has no fan NVML can read
    // Its runtime power management, where the test gave it one.
    std::string sysfs{};  // its PCI device folder
    long long idleMs = 0;
    bool awake = true;
    long long lastUse = 0;    // ms
    long long busyUntil = 0;  // another program uses it until then
};

struct State {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<Gpu> gpus;
    bool up = false;
    std::string log;
    std::map<std::string, int> failNext;  // function -> the error its next call returns
    std::map<std::string, int> failing;   // function -> the error every call returns
    std::string hold;                     // the function whose next call waits for release
    bool holding = false;
    long long now = 0;  // ms, the test's time
    int callsWhileAsleep = 0;
};

State& state() {
    static State s;
    return s;
}

void writePower(const Gpu& gpu) {
    std::ofstream(gpu.sysfs + "/power/runtime_status") << (gpu.awake ? "active" : "suspended") << "\n";
    std::ofstream(gpu.sysfs + "/power_state") << (gpu.awake ? "D0" : "D3cold") << "\n";
}

// Something used the GPU now, waking it if it slept.
void use(Gpu& gpu) {
    gpu.lastUse = std::max(gpu.lastUse, state().now);
    if (gpu.sysfs.empty() || gpu.awake) return;
    ++state().callsWhileAsleep;
    gpu.awake = true;
    writePower(gpu);
}

// The driver's idle rule: a GPU that nothing holds or has used for its idle time goes to sleep.
void settle() {
    State& s = state();
    for (Gpu& gpu : s.gpus) {
        if (gpu.sysfs.empty() || !gpu.awake || s.up) continue;
        if (s.now - std::max(gpu.lastUse, gpu.busyUntil) < gpu.idleMs) continue;
        gpu.awake = false;
        writePower(gpu);
    }
}

// Logs the call, waits while the test holds it, and answers the failure set for it, if any; 0 otherwise.
int called(std::unique_lock<std::mutex>& lock, const std::string& function, const std::string& about = {}) {
    State& s = state();
    s.log += function + (about.empty() ? "" : " " + about) + "\n";
    if (s.hold == function) {
        s.hold.clear();
        s.holding = true;
        s.released.wait(lock, [&] { return !s.holding; });
    }
    if (auto always = s.failing.find(function); always != s.failing.end()) return always->second;
    auto it = s.failNext.find(function);
    if (it == s.failNext.end()) return 0;
    const int error = it->second;
    s.failNext.erase(it);
    return error;
}

constexpr int uninitialised = 1, invalidArgument = 2, notSupported = 3, notFound = 6, insufficientSize = 7,
              driverNotLoaded = 9;

Gpu* gpuOf(void* device) {
    State& s = state();
    for (auto& gpu : s.gpus)
        if (&gpu == device) return &gpu;
    return nullptr;
}

}  // namespace

extern "C" {

// The test's side.
void kestrune_nvml_reset() {
    std::lock_guard lock(state().mutex);
    state().gpus.clear();
    state().gpus.reserve(8);  // handles are addresses into this list
    state().up = false;
    state().log.clear();
    state().failNext.clear();
    state().failing.clear();
    state().hold.clear();
    state().now = 0;
    state().callsWhileAsleep = 0;
}
void kestrune_nvml_add_gpu(const char* busId, const char* name, unsigned int celsius, int fanPercent) {
    std::lock_guard lock(state().mutex);
    state().gpus.push_back({busId, name, celsius, fanPercent});
}
void kestrune_nvml_set_temperature(const char* busId, unsigned int celsius) {
    std::lock_guard lock(state().mutex);
    for (auto& gpu : state().gpus)
        if (gpu.busId == busId) gpu.celsius = celsius;
}
void kestrune_nvml_fail_next(const char* function, int error) {
    std::lock_guard lock(state().mutex);
    state().failNext[function] = error;
}
// From now on the GPU follows the driver's idle rule, its state written under `sysfs`; awake now.
void kestrune_nvml_follow_idle_rule(const char* busId, const char* sysfs, long long idleMs) {
    std::lock_guard lock(state().mutex);
    for (auto& gpu : state().gpus) {
        if (gpu.busId != busId) continue;
        gpu.sysfs = sysfs;
        gpu.idleMs = idleMs;
        gpu.awake = true;
        gpu.lastUse = state().now;
        writePower(gpu);
    }
}
// Another program (a game) uses the GPU for `ms` from now.
void kestrune_nvml_use(const char* busId, long long ms) {
    std::lock_guard lock(state().mutex);
    for (auto& gpu : state().gpus) {
        if (gpu.busId != busId) continue;
        const bool asleep = !gpu.awake;
        use(gpu);
        if (asleep) --state().callsWhileAsleep;  // not NVML's doing
        gpu.busyUntil = state().now + ms;
    }
}
// The test's time moves on.
void kestrune_nvml_advance(long long ms) {
    std::lock_guard lock(state().mutex);
    state().now += ms;
    settle();
}
// How many NVML calls found a GPU asleep (and woke it).
int kestrune_nvml_calls_while_asleep() {
    std::lock_guard lock(state().mutex);
    return state().callsWhileAsleep;
}
// The next call of `function` waits until kestrune_nvml_release (a driver that takes long to start).
void kestrune_nvml_hold_next(const char* function) {
    std::lock_guard lock(state().mutex);
    state().hold = function;
}
void kestrune_nvml_release() {
    std::lock_guard lock(state().mutex);
    state().holding = false;
    state().released.notify_all();
}
// Whether a held call is waiting.
int kestrune_nvml_holding() {
    std::lock_guard lock(state().mutex);
    return state().holding;
}
// Every call of `function` returns `error` from now on; 0 ends it.
void kestrune_nvml_fail(const char* function, int error) {
    std::lock_guard lock(state().mutex);
    if (error) {
        state().failing[function] = error;
    } else {
        state().failing.erase(function);
    }
}
// Every call since the last take, one a line, and forgets them.
const char* kestrune_nvml_take_log() {
    static std::string taken;
    std::lock_guard lock(state().mutex);
    taken = std::move(state().log);
    state().log.clear();
    return taken.c_str();
}

// NVML's side.
// Starting wakes every GPU, and holds them until shut down.
int nvmlInit_v2() {
    std::unique_lock lock(state().mutex);
    for (auto& gpu : state().gpus) use(gpu);
    if (int error = called(lock, "nvmlInit_v2")) return error;
    state().up = true;
    return 0;
}
int nvmlShutdown() {
    std::unique_lock lock(state().mutex);
    if (int error = called(lock, "nvmlShutdown")) return error;
    state().up = false;
    for (auto& gpu : state().gpus) gpu.lastUse = state().now;
    return 0;
}
const char* nvmlErrorString(int result) {
    switch (result) {
        case 0:
            return "Success";
        case uninitialised:
            return "Uninitialized";
        case notFound:
            return "Not Found";
        case driverNotLoaded:
            return "Driver Not Loaded";
        default:
            return "Unknown Error";
    }
}
int nvmlDeviceGetHandleByPciBusId_v2(const char* busId, void** device) {
    std::unique_lock lock(state().mutex);
    if (int error = called(lock, "nvmlDeviceGetHandleByPciBusId_v2", busId ? busId : "")) return error;
    if (!state().up) return uninitialised;
    if (!busId || !device) return invalidArgument;
    for (auto& gpu : state().gpus) {
        if (gpu.busId != busId) continue;
        use(gpu);
        *device = &gpu;
        return 0;
    }
    return notFound;
}
int nvmlDeviceGetName(void* device, char* name, unsigned int length) {
    std::unique_lock lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (gpu) use(*gpu);
    if (int error = called(lock, "nvmlDeviceGetName", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || !name) return invalidArgument;
    if (gpu->name.size() + 1 > length) return insufficientSize;
    gpu->name.copy(name, gpu->name.size());
    name[gpu->name.size()] = '\0';
    return 0;
}
int nvmlDeviceGetTemperature(void* device, int sensor, unsigned int* celsius) {
    std::unique_lock lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (gpu) use(*gpu);
    if (int error = called(lock, "nvmlDeviceGetTemperature", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || sensor != 0 || !celsius) return invalidArgument;
    *celsius = gpu->celsius;
    return 0;
}
#ifndef KESTRUNE_NVML_PARTIAL
int nvmlDeviceGetFanSpeed(void* device, unsigned int* percent) {
    std::unique_lock lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (gpu) use(*gpu);
    if (int error = called(lock, "nvmlDeviceGetFanSpeed", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || !percent) return invalidArgument;
    if (gpu->fanPercent < 0) return notSupported;
    *percent = static_cast<unsigned int>(gpu->fanPercent);
    return 0;
}
#endif
}
