// A hybrid laptop whose discrete GPU sleeps: through libsensors over the recorded tree, as on the
// machine, with every open of a file in the GPU's hwmon folder counted by inotify.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/sampling/sampler.h"
#include "core/sampling/sensor_state.h"
#include "fakes/manual_clock.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/hwmon/mount_namespace_fixture.h"
#include "platform/sources/machine_sources.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// The files opened in one folder since the last call, by name ("temp1_input name"); the folder's own
// listing is not a file.
class Opens {
public:
    explicit Opens(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~Opens() {
        if (fd_ >= 0) ::close(fd_);
    }
    std::string take() {
        std::string names;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return names;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    names += (names.empty() ? "" : " ") + std::string(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
};

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text << "\n";
}

std::string keys(const std::set<std::string>& set) {
    std::string out;
    for (const auto& key : set) out += (out.empty() ? "" : " ") + key;
    return out;
}

// The sensors of `group` that were read, by key.
std::string keys(const SampleResult& sample, SensorGroup group) {
    std::string out;
    for (const Sensor& sensor : sample.sensors)
        if (sensor.group == group && !sensor.asleep) out += (out.empty() ? "" : " ") + sensor.key;
    return out;
}

TEST(SleepingDevice, ASleepingGpuIsNeverReadAndReturnsAtTheFirstSampleAfterItWakes) {
    test::MachineCopy machine("hybrid-laptop");
    const fs::path gpu = machine.path() / "hwmon" / "hwmon2";
    const fs::path device = machine.path() / "hwmon" / ".devices" / "0000:03:00.0";
    auto run = test::runWithHwmonTree(machine.path() / "hwmon", [&] {
        std::string out;
        Opens opens(gpu);
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";
        options.diskService = false;
        options.powerSupplyRoot = (machine.path() / "power_supply").string();
        std::shared_ptr<SourcesProvider> provider = makeMachineSources(options);
        if (!provider) return std::string("no provider");
        Sampler sampler(*provider);
        // Listing the chips reads the GPU's name and labels, never a reading or a limit.
        out += "listing: " + opens.take() + "\n";

        SampleResult last;
        for (int i = 0; i < 20; ++i) last = sampler.sample();
        out += "20 asleep: opened [" + opens.take() + "] cpu " + keys(last, SensorGroup::cpu) + "; gpu " +
               keys(last, SensorGroup::gpu) + "; asleep " + keys(last.asleep()) + "\n";
        const SensorState state = SensorState::of(last, Date(0), ThermalState::nominal);
        for (const Sensor& sensor : state.sensors)
            if (sensor.asleep) out += "  " + sensor.label() + " asleep\n";

        write(device / "power" / "runtime_status", "active");
        write(device / "power_state", "D0");
        last = sampler.sample();
        out += "awake: gpu " + keys(last, SensorGroup::gpu) + "; asleep " + keys(last.asleep()) + "\n";
        opens.take();

        write(device / "power" / "runtime_status", "suspended");
        write(device / "power_state", "D3cold");
        for (int i = 0; i < 5; ++i) last = sampler.sample();
        out += "asleep again: opened [" + opens.take() + "] gpu " + keys(last, SensorGroup::gpu) +
               "; asleep " + keys(last.asleep()) + "\n";
        // A power state that alone says the device is off counts too.
        write(device / "power" / "runtime_status", "active");
        last = sampler.sample();
        out += "D3cold alone: opened [" + opens.take() + "] asleep " + keys(last.asleep()) + "\n";
        return out;
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(
        run.output,
        "listing: name temp1_label temp2_label temp3_label power1_label\n"
        "20 asleep: opened [] cpu coretemp@coretemp.0/temp1 coretemp@coretemp.0/temp2 "
        "coretemp@coretemp.0/temp3; gpu ; asleep amdgpu@0000:03:00.0/temp1 amdgpu@0000:03:00.0/temp2 "
        "amdgpu@0000:03:00.0/temp3\n"
        "  edge · amdgpu asleep\n"
        "  junction · amdgpu asleep\n"
        "  mem · amdgpu asleep\n"
        "awake: gpu amdgpu@0000:03:00.0/temp1 amdgpu@0000:03:00.0/temp2 amdgpu@0000:03:00.0/temp3; asleep \n"
        "asleep again: opened [] gpu ; asleep amdgpu@0000:03:00.0/temp1 amdgpu@0000:03:00.0/temp2 "
        "amdgpu@0000:03:00.0/temp3\n"
        "D3cold alone: opened [] asleep amdgpu@0000:03:00.0/temp1 amdgpu@0000:03:00.0/temp2 "
        "amdgpu@0000:03:00.0/temp3\n");
}

// A read of an awake GPU's sensor is use to its driver (it takes a runtime power reference), so read
// every 2 s the GPU never sleeps again. While it is awake it is read every 10 s (in the test's time),
// its last readings served in between with when they were taken; the CPU is read at every sample.
TEST(SleepingDevice, AnAwakeGpuIsReadEveryTenSecondsAndServedWithItsAgeBetween) {
    test::MachineCopy machine("hybrid-laptop");
    const fs::path gpu = machine.path() / "hwmon" / "hwmon2";
    const fs::path device = machine.path() / "hwmon" / ".devices" / "0000:03:00.0";
    write(device / "power" / "runtime_status", "active");
    write(device / "power_state", "D0");
    auto run = test::runWithHwmonTree(machine.path() / "hwmon", [&] {
        Opens opens(gpu);
        Opens cpu(machine.path() / "hwmon" / "hwmon0");
        auto clock = std::make_shared<test::ManualClock>();
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";
        options.diskService = false;
        options.powerSupplyRoot = (machine.path() / "power_supply").string();
        options.clock = clock;
        std::shared_ptr<SourcesProvider> provider = makeMachineSources(options);
        if (!provider) return std::string("no provider");
        Sampler sampler(*provider);
        opens.take();
        std::string out;
        for (int i = 0; i < 7; ++i) {
            if (i == 3) {
                write(gpu / "temp1_input", "61000");
                opens.take();  // the test's own write
            }
            const SampleResult sample = sampler.sample();
            std::string edge = "-";
            for (const Sensor& sensor : sample.sensors) {
                if (sensor.key != "amdgpu@0000:03:00.0/temp1") continue;
                edge = std::to_string(int(sensor.value));
                if (sensor.readAt)
                    edge += " read " + std::to_string(int(clock->now().unixSeconds()) - int(*sensor.readAt)) +
                            " s ago";
            }
            const std::string opened = opens.take();
            out += std::to_string(2 * i) + " s: edge " + edge + (opened.empty() ? "" : ", GPU files opened") +
                   (cpu.take().empty() ? "" : ", CPU read") + "\n";
            clock->advance(std::chrono::seconds(2));
        }
        return out;
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output,
              "0 s: edge 44 read 0 s ago, GPU files opened, CPU read\n"
              "2 s: edge 44 read 2 s ago, CPU read\n"
              "4 s: edge 44 read 4 s ago, CPU read\n"
              "6 s: edge 44 read 6 s ago, CPU read\n"
              "8 s: edge 44 read 8 s ago, CPU read\n"
              "10 s: edge 61 read 0 s ago, GPU files opened, CPU read\n"
              "12 s: edge 61 read 2 s ago, CPU read\n");
}

}  // namespace
}  // namespace kestrune
