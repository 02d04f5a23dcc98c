// The sampling path over sensor files that misbehave as drivers can: served by a FUSE file system over
// /sys/class/hwmon in a mount namespace of the test's own, read through libsensors as on a machine.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "core/sampling/sampler.h"
#include "platform/hwmon/faulty_tree_fixture.h"
#include "platform/hwmon/hwmon_fixture.h"
#include "platform/hwmon/mount_namespace_fixture.h"
#include "platform/sources/deadline_source.h"
#include "platform/sources/machine_sources.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Fault = test::FaultyTree::Fault;

// The recorded laptop's drive and processor package, by identity.
const std::string drive = "nvme@0000:3d:00.0/temp1";
const std::string package = "coretemp@coretemp.0/temp1";

// The whole sampling path of the program over the faulty tree.
struct Machine {
    std::shared_ptr<SourcesProvider> provider;
    std::unique_ptr<Sampler> sampler;

    explicit Machine(const fs::path& machine) {
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";
        options.diskService = false;
        options.powerSupplyRoot = (machine / "power_supply").string();
        provider = makeMachineSources(options);
        if (!provider) return;
        sampler = std::make_unique<Sampler>(*provider);
    }
};

// Runs `body` with the machine's hwmon tree served through a FaultyTree at /sys/class/hwmon; "skip"
// without root.
std::string withFaultyHwmon(const fs::path& machine,
                            const std::function<std::string(test::FaultyTree&)>& body) {
    if (!fs::exists("/dev/fuse")) return "skip";  // a kernel without FUSE
    const fs::path empty = machine / "empty";
    fs::create_directories(empty);
    auto run = test::runWithHwmonTree(
        empty,
        [&] {
            test::FaultyTree tree(machine / "hwmon");
            if (auto error = tree.mount("/sys/class/hwmon"); !error.empty()) return "mount failed: " + error;
            return body(tree);
        },
        120);
    if (!run.root) return "skip";
    EXPECT_TRUE(run.ok) << run.output;
    return run.output;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One sample, timed: "<seconds> <readings> <error or ->".
std::string timedSample(Sampler& sampler, SampleResult* out = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    SampleResult result = sampler.sample();
    std::ostringstream text;
    text << seconds(std::chrono::steady_clock::now() - start) << " " << result.readings().size() << " "
         << result.error.value_or("-");
    if (out) *out = result;
    return text.str();
}

template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);  // waits on the kernel's FUSE connection, not on our clock
    }
    return true;
}

// Splits "<seconds> <readings> <error>" lines back.
struct Sample {
    double seconds = 0;
    int readings = 0;
    std::string error;
};
std::vector<Sample> samples(const std::string& output) {
    std::vector<Sample> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Sample s;
        fields >> s.seconds >> s.readings;
        std::getline(fields >> std::ws, s.error);
        out.push_back(s);
    }
    return out;
}

TEST(HardwareFaults, AHungReadCostsOneDeadlineAndTheSampleKeepsEveryOtherSensor) {
    test::MachineCopy machine("intel-laptop");
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree& tree) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider\n");
        std::string out = timedSample(*m.sampler) + "\n";
        tree.setFault("hwmon2/temp1_input", {Fault::Kind::hang});
        out += timedSample(*m.sampler) + "\n";  // misses the deadline
        out += timedSample(*m.sampler) + "\n";  // the stuck key is not asked again
        tree.releaseHeld();
        tree.clearFaults();
        bool cleared = eventually([&] { return m.provider->notAnswering().empty(); });
        out += timedSample(*m.sampler) + (cleared ? "" : " (still stuck)") + "\n";
        return out;
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    auto s = samples(output);
    ASSERT_EQ(s.size(), 4u) << output;
    EXPECT_EQ(s[0].error, "-");
    EXPECT_GT(s[0].readings, 5);
    EXPECT_LT(s[1].seconds, 5.0) << output;
    EXPECT_GE(s[1].seconds, 0.9) << output;
    EXPECT_EQ(s[1].readings, s[0].readings - 1);
    EXPECT_EQ(s[1].error, "nvme Composite stopped answering");
    EXPECT_LT(s[2].seconds, 0.5) << output;
    EXPECT_EQ(s[2].readings, s[0].readings - 1);
    EXPECT_EQ(s[2].error, "nvme Composite stopped answering");
    // Answering again clears the error text; the key stays out of the loop until re-discovery.
    EXPECT_EQ(s[3].error, "-") << output;
}

TEST(HardwareFaults, ASlowReadDelaysNothingPastItsDeadline) {
    test::MachineCopy machine("intel-laptop");
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree& tree) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider\n");
        // From the first sample on: the first data must not wait for it.
        tree.setFault("hwmon3/temp1_input", {Fault::Kind::slow, 8000ms});
        return timedSample(*m.sampler) + "\n";
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    auto s = samples(output);
    ASSERT_EQ(s.size(), 1u) << output;
    EXPECT_LT(s[0].seconds, 5.0) << output;
    EXPECT_GT(s[0].readings, 5);
    EXPECT_NE(s[0].error.find("stopped answering"), std::string::npos) << output;
}

TEST(HardwareFaults, FailedReadsAreMissingValuesUntilTheFileAnswersAgain) {
    test::MachineCopy machine("intel-laptop");
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree& tree) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider");
        std::string out;
        auto read = [&](const std::string& id, int times) {
            std::string text;
            for (int i = 0; i < times; ++i) {
                const SourceSample sample = m.provider->read({});
                bool answers = false;
                for (std::size_t s = 0; s < sample.sensors->size(); ++s)
                    answers = answers || ((*sample.sensors)[s].id == id && sample.readings[s].value);
                text += answers ? "answers " : "fails ";
            }
            return text;
        };
        tree.setFault("hwmon2/temp1_input", {Fault::Kind::fail, 0ms, 1});
        out += "once: " + read(drive, 2) + "\n";
        tree.setFault("hwmon2/temp1_input", {Fault::Kind::fail, 0ms, 3});
        out += "until 3: " + read(drive, 4) + "\n";
        out += "errors: " + std::to_string(m.provider->notAnswering().size()) + "\n";
        return out;
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    EXPECT_EQ(output, "once: fails answers \nuntil 3: fails fails fails answers \nerrors: 0\n");
}

std::string reading(const SampleResult& result, const std::string& key, const char* shown) {
    const auto readings = result.readings();
    auto it = readings.find(key);
    if (it == readings.end()) return std::string(shown) + "=--";
    std::ostringstream text;
    text << shown << "=" << it->second;
    return text.str();
}

std::string fan(const SampleResult& result) {
    return result.fans.empty() ? "fan=--" : "fan=" + std::to_string(static_cast<int>(result.fans[0].rpm));
}

TEST(HardwareFaults, ChipsRenumberedOrSwappedMidRunKeepTheirIdentities) {
    test::MachineCopy machine("intel-laptop");
    const fs::path hwmon = machine.path() / "hwmon";
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree&) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider");
        auto line = [&] {
            SampleResult r = m.sampler->sample();
            return reading(r, drive, "drive") + " " + reading(r, package, "package") + " " + fan(r) + "\n";
        };
        std::string out = line();
        // The drive and the processor trade numbers, as after a module reload.
        fs::rename(hwmon / "hwmon2", hwmon / "swap");
        fs::rename(hwmon / "hwmon3", hwmon / "hwmon2");
        fs::rename(hwmon / "swap", hwmon / "hwmon3");
        out += line();
        // The fan's chip comes back under a new number.
        fs::rename(hwmon / "hwmon5", hwmon / "hwmon9");
        bool back = eventually([&] { return !m.sampler->sample().fans.empty(); });
        out += line() + (back ? "" : "fan never came back\n");
        return out;
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    std::istringstream lines(output);
    std::string before, swapped, renumbered;
    std::getline(lines, before);
    std::getline(lines, swapped);
    std::getline(lines, renumbered);
    EXPECT_EQ(before.find("--"), std::string::npos) << output;
    EXPECT_EQ(swapped, before) << output;
    EXPECT_EQ(renumbered, before) << output;
}

TEST(HardwareFaults, ATreeThatGoesAndComesBackIsFoundAgain) {
    test::MachineCopy machine("intel-laptop");
    const fs::path hwmon = machine.path() / "hwmon";
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree&) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider\n");
        std::string out = timedSample(*m.sampler) + "\n";
        fs::rename(hwmon, machine.path() / "away");
        fs::create_directory(hwmon);
        out += timedSample(*m.sampler) + "\n";
        fs::remove(hwmon);
        fs::rename(machine.path() / "away", hwmon);
        SampleResult last;
        eventually([&] {
            last = m.sampler->sample();
            return last.readings().size() > 5;
        });
        out += timedSample(*m.sampler) + "\n";
        return out;
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    auto s = samples(output);
    ASSERT_EQ(s.size(), 3u) << output;
    EXPECT_GT(s[0].readings, 5);
    EXPECT_EQ(s[1].readings, 0);
    EXPECT_EQ(s[1].error, "Connected, but no temperature sensors were found");
    EXPECT_EQ(s[2].readings, s[0].readings) << output;
    EXPECT_EQ(s[2].error, "-");
}

TEST(HardwareFaults, AChipThatJoinsMidRunIsReadBesideTheOthersWithoutTakingTheirIdentities) {
    test::MachineCopy machine("intel-laptop");
    const fs::path hwmon = machine.path() / "hwmon";
    // The drive is not there at start.
    fs::rename(hwmon / "hwmon2", machine.path() / "nvme");
    auto output = withFaultyHwmon(machine.path(), [&](test::FaultyTree&) {
        Machine m(machine.path());
        if (!m.sampler) return std::string("no provider\n");
        auto line = [&](const SampleResult& r) {
            return reading(r, package, "package") + " " + reading(r, drive, "drive") + " " +
                   reading(r, "drivetemp@target0:0:0:0/temp1", "disk") + "\n";
        };
        std::string out = line(m.sampler->sample());
        // It is plugged in under a new number; the watcher tells the provider.
        fs::rename(machine.path() / "nvme", hwmon / "hwmon7");
        m.provider->machineChanged();
        out += line(m.sampler->sample());
        // A disk whose chip sorts before the drive's, and nobody says so: the periodic discovery finds
        // it, and the drive keeps its own identity.
        fs::create_directory(hwmon / "hwmon8");
        std::ofstream(hwmon / "hwmon8" / "name") << "drivetemp\n";
        std::ofstream(hwmon / "hwmon8" / "temp1_input") << "61000\n";
        fs::create_directory_symlink("../../../target0:0:0:0", hwmon / "hwmon8" / "device");
        SampleResult last;
        for (int i = 0; i < Sampler::rediscoveryInterval; ++i) last = m.sampler->sample();
        out += line(last);
        return out;
    });
    if (output == "skip") GTEST_SKIP() << "a FUSE mount in a namespace needs root and /dev/fuse";
    EXPECT_EQ(output,
              "package=53 drive=-- disk=--\n"
              "package=53 drive=38.9 disk=--\n"
              "package=53 drive=38.9 disk=61\n");
}

// Wrapper mode, for the whole-program tests: with KESTRUNE_TEST_HUNG_HWMON=<machine folder> this
// executable does not run its tests but puts the machine's hwmon tree, with its first NVMe reading
// hanging for ever, at /sys/class/hwmon in a mount namespace of its own and runs the program after "--"
// there, serving the tree until the program ends; with KESTRUNE_TEST_HWMON=<machine folder> the same,
// with nothing hanging. Decided before the test runner starts.
[[noreturn]] void runHungHwmon(const char* machine, char** program, bool hang) {
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "hung hwmon: %s\n", why.c_str());
        std::_Exit(70);
    };
    if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private /");
    if (::mount("none", "/sys/class", "tmpfs", 0, "mode=0755,size=64k") != 0) fail("tmpfs");
    ::mkdir("/sys/class/hwmon", 0755);
    auto* tree = new test::FaultyTree(fs::path(machine) / "hwmon");  // lives until the process ends
    if (auto error = tree->mount("/sys/class/hwmon"); !error.empty()) fail(error);
    if (hang) tree->setFault("hwmon2/temp1_input", {Fault::Kind::hang});
    pid_t child = ::fork();
    if (child == 0) {
        ::execv(program[0], program);
        std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

[[maybe_unused]] const bool wrapperChecked = [] {
    const char* hung = std::getenv("KESTRUNE_TEST_HUNG_HWMON");
    const char* plain = std::getenv("KESTRUNE_TEST_HWMON");
    const char* machine = hung ? hung : plain;
    if (!machine) return false;
    // The program and its arguments follow "--" on the command line, read from /proc before main.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    auto dashes = std::find(args.begin(), args.end(), "--");
    if (dashes == args.end() || dashes + 1 == args.end()) return false;
    static std::vector<std::string> kept(dashes + 1, args.end());
    static std::vector<char*> argv;
    for (auto& a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    static const std::string folder = machine;
    ::unsetenv("KESTRUNE_TEST_HUNG_HWMON");
    ::unsetenv("KESTRUNE_TEST_HWMON");
    runHungHwmon(folder.c_str(), argv.data(), hung != nullptr);
}();

}  // namespace
}  // namespace kestrune
