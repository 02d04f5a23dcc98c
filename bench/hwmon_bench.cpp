#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/sources/machine_sources.h"
#include "support/udisks_standin.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

void attribute(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A laptop's worth of hwmon chips with 30 readings: 24 temperatures and two fans with their speed,
// minimum and maximum.
fs::path thirtySensorMachine() {
    std::random_device random;
    fs::path root = fs::temp_directory_path() / ("kestrune-hwmon-bench-" + std::to_string(random()));
    struct Chip {
        const char* name;
        int temperatures;
        int fans;
    };
    const Chip chips[] = {{"coretemp", 9, 0}, {"nvme", 3, 0}, {"amdgpu", 3, 0},  {"iwlwifi_1", 1, 0},
                          {"acpitz", 1, 0},   {"BAT0", 1, 0}, {"spd5118", 2, 0}, {"thinkpad", 4, 2}};
    int number = 0;
    for (const auto& chip : chips) {
        fs::path folder = root / ("hwmon" + std::to_string(number++));
        attribute(folder / "name", chip.name);
        for (int t = 1; t <= chip.temperatures; ++t) {
            std::string n = std::to_string(t);
            attribute(folder / ("temp" + n + "_input"), std::to_string(40000 + 500 * t));
            attribute(folder / ("temp" + n + "_label"), std::string(chip.name) + " " + n);
            attribute(folder / ("temp" + n + "_max"), "100000");
            attribute(folder / ("temp" + n + "_crit"), "105000");
        }
        for (int f = 1; f <= chip.fans; ++f) {
            std::string n = std::to_string(f);
            attribute(folder / ("fan" + n + "_input"), std::to_string(2000 + 100 * f));
            attribute(folder / ("fan" + n + "_min"), "1500");
            attribute(folder / ("fan" + n + "_max"), "6000");
        }
    }
    return root;
}

// Read system calls made by this process so far.
long readCalls() {
    std::ifstream io("/proc/self/io");
    std::string field;
    long value = 0;
    while (io >> field >> value) {
        if (field == "syscr:") return value;
    }
    return -1;
}

// libsensors reads only /sys/class/hwmon, so the benchmark lends itself a mount namespace in which the
// machine above is that folder, and returns to its own afterwards. The argument is how many SATA drives
// the disk service reports beside it (a stand-in on a private system bus): 0 is a machine without it.
void BM_HwmonSteadyStateSampleOfThirtySensors(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: libsensors reads only /sys/class/hwmon");
        return;
    }
    const auto drives = static_cast<std::size_t>(state.range(0));
    std::optional<test::PrivateSystemBus> bus;
    std::optional<test::UDisksStandIn> service;
    if (drives > 0) {
        std::string list;
        for (std::size_t d = 0; d < drives; ++d) {
            const std::string n = std::to_string(d);
            list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"Drive_" + n +
                    "\", \"model\": \"SATA SSD " + n + "\", \"device\": \"/dev/sd" + char('a' + d) +
                    "\", \"kelvin\": 310.15, \"updated\": 1}";
        }
        bus.emplace();
        service.emplace(*bus, "[" + list + "]");
        if (!service->running()) {
            state.SkipWithError("the stand-in disk service did not start (python3-dbusmock)");
            return;
        }
    }
    fs::path machine = thirtySensorMachine();
    int home = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    bool mounted = home >= 0 && ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("none", "/sys/class", "tmpfs", 0, "mode=0755,size=64k") == 0 &&
                   ::mkdir("/sys/class/hwmon", 0755) == 0 &&
                   ::mount(machine.c_str(), "/sys/class/hwmon", nullptr, MS_BIND, nullptr) == 0;
    std::unique_ptr<SourcesProvider> provider;
    if (mounted) {
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";
        options.diskService = drives > 0;
        options.powerSupplyRoot = (machine / "no_power_supply").string();
        provider = makeMachineSources(options);
    }
    // A sample's reads: every source in one batch, each sensor once, what sleeps looked at first.
    const std::size_t sensors = provider ? provider->offered().size() : 0;
    if (sensors == 30 + drives) {
        long before = readCalls();
        long samples = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(provider->read({}));
            ++samples;
        }
        long reads = readCalls() - before - 1;  // less the read of /proc/self/io itself
        state.counters["sensors"] = static_cast<double>(sensors);
        state.counters["drives"] = static_cast<double>(drives);
        state.counters["reads/sample"] =
            samples ? static_cast<double>(reads) / static_cast<double>(samples) : 0;
    } else {
        state.SkipWithError("the thirty-sensor machine did not come up under libsensors");
    }
    provider.reset();
    if (home >= 0) {
        if (mounted) ::setns(home, CLONE_NEWNS);
        ::close(home);
    }
    std::error_code ignored;
    fs::remove_all(machine, ignored);
}
BENCHMARK(BM_HwmonSteadyStateSampleOfThirtySensors)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune
