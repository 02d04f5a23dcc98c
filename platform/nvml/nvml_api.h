#pragma once
// The few functions of NVIDIA's management library (NVML, libnvidia-ml.so.1, which the driver installs)
// that the GPU source uses, declared from its published C API. The library is loaded at run time and
// never linked, so the program runs and installs where there is no NVIDIA driver.
extern "C" {

struct nvmlDevice_st;
using nvmlDevice_t = nvmlDevice_st*;
using nvmlReturn_t = int;  // an enumeration in the API; 0 is success

using NvmlInit = nvmlReturn_t (*)();
using NvmlShutdown = nvmlReturn_t (*)();
using NvmlErrorString = const char* (*)(nvmlReturn_t);
using NvmlDeviceGetHandleByPciBusId = nvmlReturn_t (*)(const char* pciBusId, nvmlDevice_t* device);
using NvmlDeviceGetName = nvmlReturn_t (*)(nvmlDevice_t device, char* name, unsigned int length);
using NvmlDeviceGetTemperature = nvmlReturn_t (*)(nvmlDevice_t device, int sensorType, unsigned int* celsius);
using NvmlDeviceGetFanSpeed = nvmlReturn_t (*)(nvmlDevice_t device, unsigned int* percent);
}

namespace kestrune::nvml {

constexpr nvmlReturn_t success = 0;
constexpr nvmlReturn_t errorDriverNotLoaded = 9;  // NVML_ERROR_DRIVER_NOT_LOADED
constexpr int temperatureGpu = 0;                 // NVML_TEMPERATURE_GPU: the die
constexpr unsigned int nameLength = 96;           // NVML_DEVICE_NAME_V2_BUFFER_SIZE

// The symbols, by the names the library exports them under.
constexpr const char* initName = "nvmlInit_v2";
constexpr const char* shutdownName = "nvmlShutdown";
constexpr const char* errorStringName = "nvmlErrorString";
constexpr const char* handleByPciBusIdName = "nvmlDeviceGetHandleByPciBusId_v2";
constexpr const char* nameName = "nvmlDeviceGetName";
constexpr const char* temperatureName = "nvmlDeviceGetTemperature";
constexpr const char* fanSpeedName = "nvmlDeviceGetFanSpeed";

}  // namespace kestrune::nvml
