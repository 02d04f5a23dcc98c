#pragma once
// The controls of the stand-in NVML library (nvml_stand_in.cpp), taken from the same loaded copy the
// program's source uses: GPUs, failures and the log of every call.
#include <dlfcn.h>

namespace kestrune::test {

struct NvmlStandIn {
    void* library = ::dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);

    template <typename F>
    F symbol(const char* name) {
        return library ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
    }

    void (*reset)() = symbol<void (*)()>("kestrune_nvml_reset");
    void (*addGpu)(const char*, const char*, unsigned,
                   int) = symbol<void (*)(const char*, const char*, unsigned, int)>("kestrune_nvml_add_gpu");
    void (*setTemperature)(const char*, unsigned) =
        symbol<void (*)(const char*, unsigned)>("kestrune_nvml_set_temperature");
    void (*failNext)(const char*, int) = symbol<void (*)(const char*, int)>("kestrune_nvml_fail_next");
    const char* (*takeLog)() = symbol<const char* (*)()>("kestrune_nvml_take_log");

    NvmlStandIn() {
        if (reset) reset();
    }
    ~NvmlStandIn() {
        if (library) ::dlclose(library);
    }
    NvmlStandIn(const NvmlStandIn&) = delete;
    NvmlStandIn& operator=(const NvmlStandIn&) = delete;
    bool loaded() const { return library && takeLog; }
};

}  // namespace kestrune::test
