/*
 * Runs the real libsensors over fixture machines and checks what the client would see of it. Apart
 * from the device-tree test, each test hands a body to runWithHwmonTree, which runs it in a forked
 * child with the fixture mounted. The string that body returns is its only way back, so the checks
 * on it are made in the parent. Tests that change files work on a MachineCopy, and those that need
 * the mount skip without root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/hwmon/hwmon_fixture.h"
#include "platform/hwmon/libsensors_reader.h"
#include "platform/hwmon/mount_namespace_fixture.h"
#include "platform/sources/machine_sources.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Channel = HwmonChip::DeviceTreeChannel;
using Kind = HwmonChip::Kind;

// Reads the chip's folder directly, so it needs neither root nor a mount. The size and the entries
// at 0, 2 and 4 pin the order across three kinds of channel.
TEST(LibsensorsReader, ReadsTheControllerKeysOfTheDeviceTreeInNodeOrder) {
    auto chip = test::hwmonMachine("apple-silicon") / "hwmon" / "hwmon0";
    auto channels = LibsensorsReader::deviceTreeChannels(chip.string());
    ASSERT_EQ(channels.size(), 10u);
    EXPECT_EQ(channels[0], (Channel{Kind::fan, "Fan", "F0Ac"}));
    EXPECT_EQ(channels[2], (Channel{Kind::power, "Total System Power", "PSTR"}));
    EXPECT_EQ(channels[4], (Channel{Kind::temperature, "Hottest CPU core", "TCMz"}));
    // A chip without such channels gives an empty list.
    EXPECT_TRUE(
        LibsensorsReader::deviceTreeChannels((test::hwmonMachine("intel-mac") / "hwmon" / "hwmon1").string())
            .empty());
}

// Everything the client can see of the real provider over a fixture machine, through libsensors in a
// mount namespace of its own.
std::string throughLibsensors(const fs::path& machine,
                              const std::function<std::string(SourcesProvider&)>& more = {}) {
    // The body runs in the child, so whatever `more` changes in memory is lost to the parent. The
    // operands of + may be evaluated in either order: `more` must not count on the provider having
    // been described before it.
    auto run = test::runWithHwmonTree(machine / "hwmon", [&] {
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";  // the host's configuration must not relabel the fixture
        options.diskService = false;
        // The child's /sys/class holds nothing but hwmon, so the power supplies have to come from
        // the fixture's own folder.
        options.powerSupplyRoot = (machine / "power_supply").string();
        auto provider = makeMachineSources(options);
        if (!provider) return std::string("no provider");
        return test::describe(*provider) + (more ? more(*provider) : "");
    });
    // GTEST_SKIP and the ASSERT macros return from a void function, which this is not. The caller
    // gets a marker to skip on, and a failed child is reported with EXPECT.
    if (!run.root) return "skip";
    EXPECT_TRUE(run.ok) << run.output;
    return run.output;
}

class LibsensorsMachine : public ::testing::TestWithParam<std::string> {};

TEST_P(LibsensorsMachine, ServesWhatTheFixtureReaderServes) {
    auto machine = test::hwmonMachine(GetParam());
    auto real = throughLibsensors(machine);
    if (real == "skip") GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    // The parent describes the same machine through the fixture reader, and the two texts must be
    // equal in full.
    EXPECT_EQ(real, test::describe(*test::HwmonFixture::provider(machine)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibsensorsMachine,
                         ::testing::Values("intel-laptop", "amd-laptop", "intel-mac", "apple-silicon",
                                           "nct-desktop", "dell-desktop", "amd-thinkpad", "macbook-2007"),
                         [](const auto& info) { return test::testName(info.param); });

TEST(LibsensorsReader, ASensorThatDisappearsUnderLibsensorsIsAMissingValue) {
    test::MachineCopy machine("intel-laptop");
    auto result = throughLibsensors(machine.path(), [&](SourcesProvider& provider) {
        // The mount binds this very folder, so a file removed by its path in the copy is also gone
        // from /sys/class/hwmon, under a provider that is already open.
        fs::remove(machine.path() / "hwmon" / "hwmon3" / "temp2_input");
        const std::string out = test::describe(provider);
        // Gives the last word of the sensor's line, or "none" if it has no line. The space after
        // the id keeps temp2 from matching temp20.
        auto value = [&out](const std::string& id) {
            const auto at = out.find(id + " ");
            if (at == std::string::npos) return std::string("none");
            const std::string line = out.substr(at, out.find('\n', at) - at);
            return line.substr(line.rfind(' ') + 1);
        };
        return "temp2 " + value("coretemp@coretemp.0/temp2") + ", temp3 " +
               value("coretemp@coretemp.0/temp3");
    });
    if (result == "skip") GTEST_SKIP() << "needs root";
    // Searched for, not compared whole, because the result also holds the full description. The
    // "-" shows that temp2 is still listed but has no value, while its neighbour temp3 still reads
    // 55.
    EXPECT_NE(result.find("temp2 -, temp3 55.000"), std::string::npos) << result;
}

TEST(LibsensorsReader, NamesFollowTheLabelsOfTheSensorsConfiguration) {
    test::MachineCopy machine("nct-desktop");
    const fs::path config = machine.path() / "sensors.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the child is forked and reads it.
    std::ofstream(config)
        << "chip \"nct6798-*\"\n    label fan2 \"CPU Fan\"\n    label temp1 \"Motherboard\"\n";
    auto run = test::runWithHwmonTree(machine.path() / "hwmon", [&] {
        MachineSourcesOptions options;
        options.sensorsConfig = config.string();
        options.diskService = false;
        options.powerSupplyRoot = (machine.path() / "power_supply").string();
        auto provider = makeMachineSources(options);
        if (!provider) return std::string("no provider");
        std::map<std::string, std::string> names;
        // Keyed by identity, so a relabelled sensor is still found under its old id. An id that is
        // not offered would give an empty name below and fail the comparison.
        for (const auto& sensor : provider->offered()) names[sensor.id] = sensor.name;
        return names["nct6798@nct6775.656/fan2"] + "; " + names["nct6798@nct6775.656/temp1"] + "; " +
               names["coretemp@coretemp.0/temp2"];
    });
    if (!run.root) GTEST_SKIP() << "needs root";
    ASSERT_TRUE(run.ok) << run.output;
    // The identity stays: what the user set is stored by it.
    EXPECT_EQ(run.output, "CPU Fan; Motherboard · nct6798; Core 0");
}

TEST(LibsensorsReader, NoProviderWithoutASensorAndOneReaderAtATime) {
    test::MachineCopy machine("intel-mac");
    auto run = test::runWithHwmonTree(machine.path() / "hwmon", [&] {
        std::string out;
        auto first = LibsensorsReader::open("/dev/null");
        out += first ? "first opens; " : "first refused; ";
        // `first` is still held here, which is why this open must be refused.
        out += LibsensorsReader::open("/dev/null") ? "second opens; " : "second refused; ";
        first.reset();
        // This reader is a temporary that ends with the statement, so it no longer holds the
        // library when makeMachineSources runs below.
        out += LibsensorsReader::open("/dev/null") ? "opens again; " : "refused again; ";

        // Only the battery's voltage and current are left, and no battery reports its power.
        fs::remove_all(machine.path() / "hwmon" / "hwmon0");
        fs::remove_all(machine.path() / "hwmon" / "hwmon1");
        MachineSourcesOptions options;
        options.sensorsConfig = "/dev/null";
        options.diskService = false;
        options.powerSupplyRoot = (machine.path() / "nothing").string();
        out += makeMachineSources(options) ? "a provider" : "no provider";
        return out;
    });
    if (!run.root) GTEST_SKIP() << "needs root";
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(run.output, "first opens; second refused; opens again; no provider");
}

}  // namespace
}  // namespace kestrune
