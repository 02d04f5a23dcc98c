#pragma once
// The controls of the stand-in NVML library (nvml_stand_in.cpp), taken from the same loaded copy the
// program's source uses: GPUs, failures, the log of every call, and the driver's idle rule.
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
    // Every call fails with the error from now on; 0 ends it.
    void (*fail)(const char*, int) = symbol<void (*)(const char*, int)>("kestrune_nvml_fail");
    const char* (*takeLog)() = symbol<const char* (*)()>("kestrune_nvml_take_log");
    // The driver's runtime power management, in the test's time (see nvml_stand_in.cpp).
    void (*followIdleRule)(const char*, const char*, long long) =
        symbol<void (*)(const char*, const char*, long long)>("kestrune_nvml_follow_idle_rule");
    void (*use)(const char*, long long) = symbol<void (*)(const char*, long long)>("kestrune_nvml_use");
    void (*advance)(long long) = symbol<void (*)(long long)>("kestrune_nvml_advance");
    int (*callsWhileAsleep)() = symbol<int (*)()>("kestrune_nvml_calls_while_asleep");
    // A driver that takes long to start: the next call of a function waits until released.
    void (*holdNext)(const char*) = symbol<void (*)(const char*)>("kestrune_nvml_hold_next");
    void (*release)() = symbol<void (*)()>("kestrune_nvml_release");
    int (*holding)() = symbol<int (*)()>("kestrune_nvml_holding");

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
