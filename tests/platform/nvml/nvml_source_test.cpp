// The NVML source against a stand-in libnvidia-ml.so.1 (tests/support/nvml_stand_in.cpp), found through
// the loader's usual search path, over a sysfs fixture of PCI devices. The stand-in logs every call, so
// a sleeping GPU's silence is proven, not assumed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/sampling/sampler.h"
#include "platform/nvml/nvml_source.h"
#include "platform/sources/deadline_source.h"
#include "platform/sources/sources_provider.h"
#include "support/nvml_stand_in.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A PCI device as sysfs shows it: vendor, class and, where it can sleep, its runtime power state.
void pciDevice(const fs::path& root, const std::string& address, const char* vendor, const char* type,
               const char* status = nullptr) {
    write(root / address / "vendor", vendor);
    write(root / address / "class", type);
    if (status) {
        write(root / address / "power" / "runtime_status", status);
        write(root / address / "power_state", std::string(status) == "suspended" ? "D3cold" : "D0");
    }
}

void setAwake(const fs::path& root, const std::string& address, bool awake) {
    write(root / address / "power" / "runtime_status", awake ? "active" : "suspended");
    write(root / address / "power_state", awake ? "D0" : "D3cold");
}

// The whole sampling path over the NVML source alone, as the program wires it.
struct Machine {
    std::shared_ptr<SourcesProvider> provider;
    std::unique_ptr<Sampler> sampler;

    explicit Machine(const NvmlOptions& options) {
        std::vector<std::unique_ptr<SensorSource>> sources;
        if (std::shared_ptr<NvmlSource> gpus = NvmlSource::open(options))
            sources.push_back(std::make_unique<DeadlineSource>(std::move(gpus)));
        if (sources.empty()) return;
        provider = std::make_shared<SourcesProvider>(std::move(sources));
        sampler = std::make_unique<Sampler>(*provider);
    }
    // "01:00.0 52 asleep 02:00.0; fan 0 45% of 100 RTX fan; 01:00.0 RTX; 02:00.0 A2": each GPU by
    // the address its identity holds, and its name.
    std::string sample() {
        const SampleResult result = sampler->sample();
        auto gpu = [](const std::string& key) {
            const std::string prefix = "nvidia@0000:", suffix = "/temperature";
            if (key.rfind(prefix, 0) != 0 || key.size() < prefix.size() + suffix.size() ||
                key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
                return "unexpected " + key;
            return key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
        };
        std::string out;
        for (const auto& [key, value] : result.readings())
            out += gpu(key) + " " + std::to_string(int(value)) + " ";
        out += "asleep";
        for (const auto& key : result.asleep()) out += " " + gpu(key);
        for (const Fan& fan : result.fans)
            out += "; fan " + std::to_string(fan.id) + " " + std::to_string(int(fan.rpm)) + "% of " +
                   std::to_string(int(fan.maxRPM)) + (fan.shareOnly ? " (share only) " : " ") + fan.name;
        for (const Sensor& sensor : result.sensors) out += "; " + gpu(sensor.key) + " " + sensor.name;
        return out;
    }
};

class NvmlSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standIn.loaded()) GTEST_SKIP() << "the stand-in library did not load";
        options.pciRoot = (scratch / "pci").string();
        pciDevice(scratch / "pci", "0000:00:02.0", "0x8086", "0x030000");  // the integrated GPU
        pciDevice(scratch / "pci", "0000:01:00.1", "0x10de", "0x040300");  // the NVIDIA card's sound
    }
    std::string log() { return standIn.takeLog(); }

    test::ScratchDir scratch;
    test::NvmlStandIn standIn;
    NvmlOptions options;
};

TEST_F(NvmlSourceTest, NoSourceWithoutAGpuTheLibraryOrOneOfItsFunctions) {
    EXPECT_EQ(NvmlSource::open(options), nullptr);  // no NVIDIA display device: nothing is loaded
    pciDevice(scratch / "pci", "0000:01:00.0", "0x10de", "0x030000", "active");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 50, 40);
    for (const char* library : {"libnvidia-ml-absent.so.1", "libnvidia-ml-partial.so.1"}) {
        options.library = library;
        EXPECT_EQ(NvmlSource::open(options), nullptr) << library;
    }
    EXPECT_EQ(log(), "");
    EXPECT_EQ(NvmlSource::gpus(options.pciRoot), std::vector<std::string>{"0000:01:00.0"});
}

TEST_F(NvmlSourceTest, TwoAwakeGpusShowTheirNamesTemperaturesAndTheFanThatOneHas) {
    pciDevice(scratch / "pci", "0000:01:00.0", "0x10de", "0x030000", "active");
    pciDevice(scratch / "pci", "0000:02:00.0", "0x10de", "0x030200");  // a compute card, always on
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 52, 45);
    standIn.addGpu("0000:02:00.0", "NVIDIA A2", 61, -1);
    Machine machine(options);
    ASSERT_TRUE(machine.sampler);
    EXPECT_EQ(machine.sample(),
              "01:00.0 52 02:00.0 61 asleep; fan 0 45% of 100 (share only) NVIDIA GeForce RTX 3060 fan; "
              "01:00.0 NVIDIA GeForce RTX 3060; 02:00.0 NVIDIA A2");
}

TEST_F(NvmlSourceTest, ASleepingGpuIsAskedNothingNotEvenToStartAndReadsAgainWhenItWakes) {
    const fs::path pci = scratch / "pci";
    pciDevice(pci, "0000:01:00.0", "0x10de", "0x030000", "suspended");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 4070 Laptop GPU", 47, -1);
    Machine machine(options);
    ASSERT_TRUE(machine.sampler);
    std::string last;
    for (int i = 0; i < 20; ++i) last = machine.sample();
    EXPECT_EQ(last, "asleep 01:00.0; 01:00.0 NVIDIA GPU");  // its name is NVML's, and unknown until it wakes
    EXPECT_EQ(log(), "");

    // Awake: NVML starts, learns the name, and the reading is there at that very sample.
    setAwake(pci, "0000:01:00.0", true);
    EXPECT_EQ(machine.sample(), "01:00.0 47 asleep; 01:00.0 NVIDIA GPU");
    EXPECT_EQ(log(),
              "nvmlInit_v2\nnvmlDeviceGetHandleByPciBusId_v2 0000:01:00.0\nnvmlDeviceGetName 0000:01:00.0\n"
              "nvmlDeviceGetFanSpeed 0000:01:00.0\nnvmlDeviceGetTemperature 0000:01:00.0\n");
    // The next sample takes the learnt name in; the identity stays.
    EXPECT_EQ(machine.sample(), "01:00.0 47 asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    log();

    // Asleep again: NVML goes down at once, and nothing more is asked.
    setAwake(pci, "0000:01:00.0", false);
    EXPECT_EQ(machine.sample(), "asleep 01:00.0; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    EXPECT_EQ(log(), "nvmlShutdown\n");
    for (int i = 0; i < 5; ++i) machine.sample();
    EXPECT_EQ(log(), "");

    // Awake once more: started again, the name known already.
    setAwake(pci, "0000:01:00.0", true);
    standIn.setTemperature("0000:01:00.0", 55);
    EXPECT_EQ(machine.sample(), "01:00.0 55 asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    EXPECT_EQ(log(),
              "nvmlInit_v2\nnvmlDeviceGetHandleByPciBusId_v2 0000:01:00.0\n"
              "nvmlDeviceGetTemperature 0000:01:00.0\n");
}

TEST_F(NvmlSourceTest, AQueryThatFailsCostsOneReadingAndAFailedStartIsTriedAgain) {
    pciDevice(scratch / "pci", "0000:01:00.0", "0x10de", "0x030000", "active");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 52, 45);
    Machine machine(options);
    ASSERT_TRUE(machine.sampler);
    machine.sample();
    standIn.failNext("nvmlDeviceGetFanSpeed", 15);  // NVML_ERROR_GPU_IS_LOST
    EXPECT_EQ(machine.sample(), "01:00.0 52 asleep; 01:00.0 NVIDIA GeForce RTX 3060");
    EXPECT_EQ(machine.sample(),
              "01:00.0 52 asleep; fan 0 45% of 100 (share only) NVIDIA GeForce RTX 3060 fan; 01:00.0 NVIDIA "
              "GeForce RTX 3060");
    log();

    // A start that fails leaves the GPU unread (asleep, not dropped) and is tried at the next sample.
    setAwake(scratch / "pci", "0000:01:00.0", false);
    machine.sample();
    setAwake(scratch / "pci", "0000:01:00.0", true);
    standIn.failNext("nvmlInit_v2", 999);  // NVML_ERROR_UNKNOWN
    EXPECT_EQ(machine.sample(), "asleep 01:00.0; 01:00.0 NVIDIA GeForce RTX 3060");
    EXPECT_EQ(machine.sample(),
              "01:00.0 52 asleep; fan 0 45% of 100 (share only) NVIDIA GeForce RTX 3060 fan; 01:00.0 NVIDIA "
              "GeForce RTX 3060");
}

}  // namespace
}  // namespace kestrune
