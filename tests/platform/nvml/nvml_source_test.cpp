// The NVML source against a stand-in libnvidia-ml.so.1 (tests/support/nvml_stand_in.cpp), found through
// the loader's usual search path, over a sysfs fixture of PCI devices. The stand-in logs every call, so
// a sleeping GPU's silence is proven, not assumed; it also plays the driver's idle rule in the test's
// time, so whether a GPU is let sleep is seen, not argued.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/sampling/sampler.h"
#include "fakes/manual_clock.h"
#include "platform/nvml/nvml_source.h"
#include "platform/sources/deadline_source.h"
#include "platform/sources/machine_sources.h"
#include "platform/sources/sources_provider.h"
#include "support/nvml_stand_in.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

int count(const std::string& log, const std::string& line) {
    int n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

// Returns once `done` holds, or after a few seconds; for what another thread finishes.
template <typename F>
bool eventually(F done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

// The whole sampling path over the NVML source alone, as the program wires it, in the test's time:
// each sample comes 2 s after the one before, for the source and the stand-in's idle rule alike.
struct Machine {
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::NvmlStandIn* standIn = nullptr;
    std::shared_ptr<SourcesProvider> provider;
    std::unique_ptr<Sampler> sampler;
    std::optional<std::string> error;

    Machine(NvmlOptions options, test::NvmlStandIn& nvml) : standIn(&nvml) {
        options.clock = clock;
        std::vector<std::unique_ptr<SensorSource>> sources;
        if (std::shared_ptr<NvmlSource> gpus = NvmlSource::open(options))
            sources.push_back(std::make_unique<DeadlineSource>(std::move(gpus)));
        if (sources.empty()) return;
        provider = std::make_shared<SourcesProvider>(std::move(sources));
        sampler = std::make_unique<Sampler>(*provider);
    }
    void pass(std::chrono::milliseconds time) {
        clock->advance(time);
        standIn->advance(time.count());
    }
    // "01:00.0 52 (4 s old) asleep 02:00.0; fan 0 45% of 100 RTX fan; 01:00.0 RTX; 02:00.0 A2": each
    // GPU by the address its identity holds, the age of a reading served again, and its name.
    std::string sample() {
        const SampleResult result = sampler->sample();
        error = result.error;
        auto gpu = [](const std::string& key) {
            const std::string prefix = "nvidia@0000:", suffix = "/temperature";
            if (key.rfind(prefix, 0) != 0 || key.size() < prefix.size() + suffix.size() ||
                key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
                return "unexpected " + key;
            return key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
        };
        std::string out;
        for (const Sensor& sensor : result.sensors) {
            if (sensor.asleep) continue;
            out += gpu(sensor.key) + " " + std::to_string(int(sensor.value)) + " ";
            const auto age = sensor.readAt ? clock->now().unixSeconds() - double(*sensor.readAt) : 0;
            if (age >= 1) out += "(" + std::to_string(int(age)) + " s old) ";
        }
        out += "asleep";
        for (const auto& key : result.asleep()) out += " " + gpu(key);
        for (const Fan& fan : result.fans)
            out += "; fan " + std::to_string(fan.id) + " " + std::to_string(int(fan.rpm)) + "% of " +
                   std::to_string(int(fan.maxRPM)) + (fan.shareOnly ? " (share only) " : " ") + fan.name;
        for (const Sensor& sensor : result.sensors) out += "; " + gpu(sensor.key) + " " + sensor.name;
        return out;
    }
    // The next sample, 2 s on.
    std::string next() {
        pass(2s);
        return sample();
    }
};

class NvmlSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standIn.loaded()) GTEST_SKIP() << "the stand-in library did not load";
        options.pciRoot = pci.string();
        pciDevice(pci, "0000:00:02.0", "0x8086", "0x030000");  // the integrated GPU
        pciDevice(pci, "0000:01:00.1", "0x10de", "0x040300");  // the NVIDIA card's sound
    }
    std::string log() { return standIn.takeLog(); }

    test::ScratchDir scratch;
    fs::path pci = scratch / "pci";
    test::NvmlStandIn standIn;
    NvmlOptions options;
};

TEST_F(NvmlSourceTest, NoSourceWithoutAGpuTheLibraryOrOneOfItsFunctions) {
    EXPECT_EQ(NvmlSource::open(options), nullptr);  // no NVIDIA display device: nothing is loaded
    pciDevice(pci, "0000:01:00.0", "0x10de", "0x030000", "active");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 50, 40);
    for (const char* library : {"libnvidia-ml-absent.so.1", "libnvidia-ml-partial.so.1"}) {
        options.library = library;
        EXPECT_EQ(NvmlSource::open(options), nullptr) << library;
    }
    EXPECT_EQ(log(), "");
    EXPECT_EQ(NvmlSource::gpus(options.pciRoot), std::vector<std::string>{"0000:01:00.0"});
}

TEST_F(NvmlSourceTest, TwoAwakeGpusAreReadInOneSessionWithTheirNamesAndTheFanThatOneHas) {
    pciDevice(pci, "0000:01:00.0", "0x10de", "0x030000", "active");
    pciDevice(pci, "0000:02:00.0", "0x10de", "0x030200");  // a compute card, always on
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 52, 45);
    standIn.addGpu("0000:02:00.0", "NVIDIA A2", 61, -1);
    Machine machine(options, standIn);
    ASSERT_TRUE(machine.sampler);
    EXPECT_EQ(log(), "") << "listing the GPUs asks NVML nothing";

    // Read at the first sample; names and the fan are learnt by it and offered from the next.
    EXPECT_EQ(machine.sample(), "01:00.0 52 02:00.0 61 asleep; 01:00.0 NVIDIA GPU; 02:00.0 NVIDIA GPU 2");
    EXPECT_EQ(log(),
              "nvmlInit_v2\n"
              "nvmlDeviceGetHandleByPciBusId_v2 0000:01:00.0\nnvmlDeviceGetName 0000:01:00.0\n"
              "nvmlDeviceGetTemperature 0000:01:00.0\nnvmlDeviceGetFanSpeed 0000:01:00.0\n"
              "nvmlDeviceGetHandleByPciBusId_v2 0000:02:00.0\nnvmlDeviceGetName 0000:02:00.0\n"
              "nvmlDeviceGetTemperature 0000:02:00.0\nnvmlDeviceGetFanSpeed 0000:02:00.0\n"
              "nvmlShutdown\n");
    EXPECT_EQ(
        machine.next(),
        "01:00.0 52 (2 s old) 02:00.0 61 (2 s old) asleep; fan 0 45% of 100 (share only) NVIDIA GeForce "
        "RTX 3060 fan; 01:00.0 NVIDIA GeForce RTX 3060; 02:00.0 NVIDIA A2");
    EXPECT_EQ(log(), "") << "served again, not asked again";
}

TEST_F(NvmlSourceTest, ASleepingGpuIsAskedNothingNotEvenToStartAndReadsAgainWhenItWakes) {
    pciDevice(pci, "0000:01:00.0", "0x10de", "0x030000", "suspended");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 4070 Laptop GPU", 47, -1);
    Machine machine(options, standIn);
    ASSERT_TRUE(machine.sampler);
    std::string last;
    for (int i = 0; i < 20; ++i) last = machine.next();
    EXPECT_EQ(last, "asleep 01:00.0; 01:00.0 NVIDIA GPU");  // its name is NVML's, and unknown until it wakes
    EXPECT_EQ(log(), "");

    // Awake: one session learns the name and reads, and the reading is there at that very sample.
    setAwake(pci, "0000:01:00.0", true);
    EXPECT_EQ(machine.next(), "01:00.0 47 asleep; 01:00.0 NVIDIA GPU");
    EXPECT_EQ(log(),
              "nvmlInit_v2\nnvmlDeviceGetHandleByPciBusId_v2 0000:01:00.0\nnvmlDeviceGetName 0000:01:00.0\n"
              "nvmlDeviceGetTemperature 0000:01:00.0\nnvmlDeviceGetFanSpeed 0000:01:00.0\nnvmlShutdown\n");
    // The next sample takes the learnt name in; the identity stays.
    EXPECT_EQ(machine.next(), "01:00.0 47 (2 s old) asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");

    // Asleep again: nothing is asked, and nothing it read before is served.
    setAwake(pci, "0000:01:00.0", false);
    for (int i = 0; i < 5; ++i) last = machine.next();
    EXPECT_EQ(last, "asleep 01:00.0; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    EXPECT_EQ(log(), "");

    // Awake once more: read at once, the name known already.
    setAwake(pci, "0000:01:00.0", true);
    standIn.setTemperature("0000:01:00.0", 55);
    EXPECT_EQ(machine.next(), "01:00.0 55 asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    EXPECT_EQ(log(),
              "nvmlInit_v2\nnvmlDeviceGetHandleByPciBusId_v2 0000:01:00.0\n"
              "nvmlDeviceGetTemperature 0000:01:00.0\nnvmlShutdown\n");
}

// The driver puts a GPU to sleep once nothing has used it for 5 s. Read every 2 s with NVML kept up, it
// never slept again; read every 10 s in a session that ends, it does.
TEST_F(NvmlSourceTest, AnAwakeGpuIsReadEveryTenSecondsWithNothingHeldSoItSleepsAgainAfterUse) {
    const std::string gpu = "0000:01:00.0";
    pciDevice(pci, gpu, "0x10de", "0x030000", "active");
    standIn.addGpu(gpu.c_str(), "NVIDIA GeForce RTX 4070 Laptop GPU", 47, -1);
    standIn.followIdleRule(gpu.c_str(), (pci / gpu).c_str(), 5000);
    standIn.advance(5000);
    Machine machine(options, standIn);
    ASSERT_TRUE(machine.sampler);
    EXPECT_EQ(machine.sample(), "asleep 01:00.0; 01:00.0 NVIDIA GPU");

    // A game, or an external monitor, uses it for 4 s; it is read when it wakes and served after that.
    standIn.use(gpu.c_str(), 4000);
    std::vector<std::string> samples;
    for (int i = 0; i < 10; ++i) samples.push_back(machine.next());
    EXPECT_EQ(samples[0], "01:00.0 47 asleep; 01:00.0 NVIDIA GPU");
    EXPECT_EQ(samples[1], "01:00.0 47 (2 s old) asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    EXPECT_EQ(samples[2], "01:00.0 47 (4 s old) asleep; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    // Within 15 s of its use it sleeps again, and stays asleep.
    const auto slept = std::find(samples.begin(), samples.end(),
                                 "asleep 01:00.0; 01:00.0 NVIDIA GeForce RTX 4070 Laptop GPU");
    ASSERT_NE(slept, samples.end()) << "still awake 20 s later";
    EXPECT_LE((slept - samples.begin() + 1) * 2, 15);
    EXPECT_EQ(std::find_if(slept, samples.end(), [&](const std::string& s) { return s != *slept; }),
              samples.end());
    EXPECT_EQ(count(log(), "nvmlInit_v2"), 1);
    EXPECT_EQ(standIn.callsWhileAsleep(), 0) << "NVML asked a sleeping GPU";

    // In use for a minute: read every 10 s (every fifth sample), each time in a session that ends.
    standIn.use(gpu.c_str(), 60000);
    std::string ages;
    for (int i = 0; i < 10; ++i) {
        const std::string s = machine.next();
        ages += s.find("s old") == std::string::npos ? "new " : s.substr(s.find('(') + 1, 1) + " ";
    }
    EXPECT_EQ(ages, "new 2 4 6 8 new 2 4 6 8 ");
    const std::string calls = log();
    EXPECT_EQ(count(calls, "nvmlInit_v2"), 2);
    EXPECT_EQ(count(calls, "nvmlShutdown"), 2);
    EXPECT_EQ(standIn.callsWhileAsleep(), 0);
}

TEST_F(NvmlSourceTest, AFailedQueryCostsItsReadingAndAStartThatFailsIsAStateTriedAgainAtMostOnceAMinute) {
    for (const char* gpu : {"0000:01:00.0", "0000:02:00.0"}) {
        pciDevice(pci, gpu, "0x10de", "0x030000", "active");
        standIn.addGpu(gpu, "NVIDIA GeForce RTX 3060", 52, 45);
    }
    Machine machine(options, standIn);
    ASSERT_TRUE(machine.sampler);
    machine.sample();
    const std::string both =
        "01:00.0 52 02:00.0 52 asleep; fan 0 45% of 100 (share only) NVIDIA GeForce RTX 3060 fan; fan 1 45% "
        "of "
        "100 (share only) NVIDIA GeForce RTX 3060 2 fan; 01:00.0 NVIDIA GeForce RTX 3060; 02:00.0 NVIDIA "
        "GeForce RTX 3060 2";
    for (int i = 0; i < 4; ++i) machine.next();
    standIn.failNext("nvmlDeviceGetFanSpeed", 15);  // NVML_ERROR_GPU_IS_LOST
    EXPECT_EQ(machine.next(),
              "01:00.0 52 02:00.0 52 asleep; fan 1 45% of 100 (share only) NVIDIA GeForce RTX 3060 2 fan; "
              "01:00.0 NVIDIA GeForce RTX 3060; 02:00.0 NVIDIA GeForce RTX 3060 2")
        << "the first fan's reading is lost, the rest read";
    for (int i = 0; i < 4; ++i) machine.next();
    EXPECT_EQ(machine.next(), both);
    log();

    // The driver is unloaded: both GPUs are awake, neither answers, and neither is called asleep.
    testing::internal::CaptureStderr();
    standIn.fail("nvmlInit_v2", nvml::errorDriverNotLoaded);
    for (int i = 0; i < 5; ++i) machine.next();
    EXPECT_EQ(machine.next(), "asleep") << "neither is read, nor called asleep";
    EXPECT_EQ(machine.error, "NVIDIA GeForce RTX 3060, NVIDIA GeForce RTX 3060 2 stopped answering");
    // Ten minutes: tried again at most once a minute, backing off, and said once.
    int perMinute = 0;
    std::string calls = log();
    for (int minute = 0; minute < 10; ++minute) {
        for (int i = 0; i < 30; ++i) machine.next();
        const std::string more = log();
        perMinute = std::max(perMinute, count(more, "nvmlInit_v2"));
        calls += more;
    }
    EXPECT_LE(perMinute, 1);
    EXPECT_LE(count(calls, "nvmlInit_v2"), 6);
    EXPECT_EQ(count(calls, "nvmlDeviceGet"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrune: NVML did not start (Driver Not Loaded); NVIDIA GPUs are not read until it does\n");

    // A GPU's power state changes (the driver came with it): tried at once, and read again.
    standIn.fail("nvmlInit_v2", 0);
    setAwake(pci, "0000:02:00.0", false);
    machine.next();
    EXPECT_EQ(count(log(), "nvmlInit_v2"), 1);
    EXPECT_EQ(
        machine.next(),
        "01:00.0 52 (2 s old) asleep 02:00.0; fan 0 45% of 100 (share only) NVIDIA GeForce RTX 3060 fan; "
        "01:00.0 NVIDIA GeForce RTX 3060; 02:00.0 NVIDIA GeForce RTX 3060 2");
    EXPECT_EQ(machine.error, std::nullopt);
}

// A driver that takes 20 s to start (or never does): the start costs the GPU's reads one deadline, and
// neither the listing at start-up nor any other source waits for it.
TEST_F(NvmlSourceTest, AStartThatHangsCostsOneDeadlineAndNeverTheOtherSourcesOrTheListing) {
    pciDevice(pci, "0000:01:00.0", "0x10de", "0x030000", "active");
    standIn.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 52, 45);
    standIn.holdNext("nvmlInit_v2");
    MachineSourcesOptions wiring;
    wiring.sensorsConfig = "/dev/null";
    wiring.powerSupplyRoot = KESTRUNE_TEST_DATA "/hwmon/amd-laptop/power_supply";  // on battery, 14.25 W
    wiring.nvml = options;
    wiring.diskService = false;
    std::shared_ptr<SourcesProvider> provider = makeMachineSources(wiring);
    ASSERT_TRUE(provider);
    EXPECT_EQ(log(), "") << "the listing asks NVML nothing";
    Sampler sampler(*provider);

    // Every sample has the battery's power while the start hangs; the GPU is said not to answer.
    for (int i = 0; i < 5; ++i) {
        const SampleResult result = sampler.sample();
        EXPECT_EQ(result.systemPower, 14.25) << i;
        EXPECT_EQ(result.readings().count("nvidia@0000:01:00.0/temperature"), 0u);
        EXPECT_EQ(result.error, "NVIDIA GPU stopped answering") << i;
    }
    EXPECT_TRUE(standIn.holding());
    EXPECT_EQ(count(log(), "nvmlInit_v2"), 1) << "one start, left to finish";

    // It starts at last: the reader that waited reads it, and the GPU is back.
    standIn.release();
    ASSERT_TRUE(eventually([] { return DeadlineSource::stuckReaders() == 0; }));
    SampleResult result = sampler.sample();
    result = sampler.sample();
    EXPECT_EQ(result.readings().count("nvidia@0000:01:00.0/temperature"), 1u);
    EXPECT_EQ(result.systemPower, 14.25);
    EXPECT_EQ(result.error, std::nullopt);
}

}  // namespace
}  // namespace kestrune
