// A stand-in for NVIDIA's management library, built as libnvidia-ml.so.1 from NVML's published C API: only
// the functions the program uses, GPUs and failures set by the test, and a log of every call, so a test
// can prove that a sleeping GPU was asked nothing, not even to start. Built a second time without
// nvmlDeviceGetFanSpeed (KESTRUNE_NVML_PARTIAL) for a library that lacks a symbol.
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
};

struct State {
    std::mutex mutex;
    std::vector<Gpu> gpus;
    bool up = false;
    std::string log;
    std::map<std::string, int> failNext;  // function -> the error its next call returns
};

State& state() {
    static State s;
    return s;
}

// Logs the call and answers the failure set for it, if any; 0 otherwise.
int called(const std::string& function, const std::string& about = {}) {
    State& s = state();
    s.log += function + (about.empty() ? "" : " " + about) + "\n";
    auto it = s.failNext.find(function);
    if (it == s.failNext.end()) return 0;
    const int error = it->second;
    s.failNext.erase(it);
    return error;
}

constexpr int uninitialised = 1, invalidArgument = 2, notSupported = 3, notFound = 6, insufficientSize = 7;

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
// Every call since the last take, one a line, and forgets them.
const char* kestrune_nvml_take_log() {
    static std::string taken;
    std::lock_guard lock(state().mutex);
    taken = std::move(state().log);
    state().log.clear();
    return taken.c_str();
}

// NVML's side.
int nvmlInit_v2() {
    std::lock_guard lock(state().mutex);
    if (int error = called("nvmlInit_v2")) return error;
    state().up = true;
    return 0;
}
int nvmlShutdown() {
    std::lock_guard lock(state().mutex);
    if (int error = called("nvmlShutdown")) return error;
    state().up = false;
    return 0;
}
int nvmlDeviceGetHandleByPciBusId_v2(const char* busId, void** device) {
    std::lock_guard lock(state().mutex);
    if (int error = called("nvmlDeviceGetHandleByPciBusId_v2", busId ? busId : "")) return error;
    if (!state().up) return uninitialised;
    if (!busId || !device) return invalidArgument;
    for (auto& gpu : state().gpus) {
        if (gpu.busId != busId) continue;
        *device = &gpu;
        return 0;
    }
    return notFound;
}
int nvmlDeviceGetName(void* device, char* name, unsigned int length) {
    std::lock_guard lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (int error = called("nvmlDeviceGetName", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || !name) return invalidArgument;
    if (gpu->name.size() + 1 > length) return insufficientSize;
    gpu->name.copy(name, gpu->name.size());
    name[gpu->name.size()] = '\0';
    return 0;
}
int nvmlDeviceGetTemperature(void* device, int sensor, unsigned int* celsius) {
    std::lock_guard lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (int error = called("nvmlDeviceGetTemperature", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || sensor != 0 || !celsius) return invalidArgument;
    *celsius = gpu->celsius;
    return 0;
}
#ifndef KESTRUNE_NVML_PARTIAL
int nvmlDeviceGetFanSpeed(void* device, unsigned int* percent) {
    std::lock_guard lock(state().mutex);
    Gpu* gpu = gpuOf(device);
    if (int error = called("nvmlDeviceGetFanSpeed", gpu ? gpu->busId : "?")) return error;
    if (!state().up) return uninitialised;
    if (!gpu || !percent) return invalidArgument;
    if (gpu->fanPercent < 0) return notSupported;
    *percent = static_cast<unsigned int>(gpu->fanPercent);
    return 0;
}
#endif
}
