#include "platform/system/system_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/linux_system_info.h"
#include "platform/system/sysctl_string.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
const fs::path fixtures = fs::path(KESTRUNE_TEST_DATA) / "system";

TEST(SystemFilesTest, BrandString) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"intel", "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz"},
        {"amd-no-final-newline", "AMD Ryzen 7 PRO 4750U with Radeon Graphics"},
        {"apple-m2pro", "Apple M2 Pro"},  // arm64: no model name, the device tree's SoC id
        {"raspberry", std::nullopt},      // arm64 without a known chip
        {"white-box", std::nullopt},      // no cpuinfo at all
        {"macbook-2007", "Intel(R) Core(TM)2 Duo CPU T7200 @ 2.00GHz"},  // its runs of spaces collapsed
        {"no-such-root", std::nullopt},
    };
    for (const auto& [root, brand] : cases) {
        SCOPED_TRACE(root);
        EXPECT_EQ(readBrandString(fixtures / root), brand);
    }
}

TEST(SystemFilesTest, AFifoInAKernelFilesPlaceIsAbsentNotAWaitForEver) {
    test::ScratchDir root;
    fs::create_directories(root / "proc");
    ASSERT_EQ(::mkfifo((root / "proc" / "cpuinfo").c_str(), 0644), 0);
    EXPECT_EQ(readBrandString(root.path()), std::nullopt);
}

TEST(SystemFilesTest, MachineName) {
    const std::pair<const char*, const char*> cases[] = {
        {"intel", "ThinkPad X1 Carbon 7th"},  // product name is an order code, so the family
        {"amd-no-final-newline", "HP EliteBook 845 G7 Notebook PC"},
        {"apple-m2pro", "MacBook Pro"},  // device tree
        {"intel-mac", "MacBook Pro"},    // DMI vendor
        {"raspberry", "Raspberry Pi 4 Model B Rev 1.4"},
        {"white-box", "Computer"},  // firmware placeholders only
        // Apple families from the model identifier or the device tree's model.
        {"macbook-2007", "MacBook"},
        {"mac-mini-m1", "Mac mini"},
        // Placeholders fall back to the board, its runs of white space collapsed.
        {"asrock-board", "ASRock B450M Pro4"},
        {"asus-board", "ASUSTeK COMPUTER INC. PRIME Z690-P D4"},
        {"no-such-root", "Computer"},
    };
    for (const auto& [root, name] : cases) {
        SCOPED_TRACE(root);
        EXPECT_EQ(readMachineName(fixtures / root), name);
    }
}

TEST(SystemFilesTest, ChassisFromTheFirmwareElseTheDeviceTree) {
    const ChassisKind D = ChassisKind::desktop, L = ChassisKind::laptop, U = ChassisKind::unknown;
    const std::pair<const char*, Chassis> cases[] = {
        {"asus-board", {D, "Desktop"}}, {"asrock-board", {D, "Tower"}},
        {"intel", {L, "Notebook"}},     {"intel-mac", {L, "Laptop", true}},  // a Mac keeps its own drawing
        {"white-box", {U, ""}},                                              // "Unknown" is no name to show
        {"mac-mini-m1", {U, "", true}},  // a device tree without chassis-type
        {"no-such-root", {U, ""}},
    };
    for (const auto& [root, chassis] : cases) {
        SCOPED_TRACE(root);
        EXPECT_EQ(readChassis(fixtures / root), chassis);
        EXPECT_EQ(LinuxSystemInfo(fixtures / root).chassis(), chassis);
    }

    // The device tree's string ends in a zero byte; a DMI number that is not one is no answer.
    test::ScratchDir board;
    fs::create_directories(board / "sys/firmware/devicetree/base");
    fs::create_directories(board / "sys/class/dmi/id");
    std::ofstream(board / "sys/firmware/devicetree/base/chassis-type") << std::string("embedded", 9);
    std::ofstream(board / "sys/class/dmi/id/chassis_type") << "3x\n";
    EXPECT_EQ(readChassis(board.path()), (Chassis{D, "Embedded"}));
    std::ofstream(board / "sys/class/dmi/id/chassis_type") << "35\n";
    EXPECT_EQ(readChassis(board.path()), (Chassis{D, "Mini PC"}));  // the firmware wins
}

// Writes thermal zones under a fresh folder; removed again when the test ends.
class ThermalZones {
public:
    struct Zone {
        std::string temp;                                        // as the kernel writes it, millidegrees
        std::vector<std::pair<std::string, std::string>> trips;  // type, temperature
    };

    explicit ThermalZones(const std::string& name)
        : root_(fs::path(KESTRUNE_BUILD_DIR) / "test-roots" / name) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "sys/class/thermal");
    }
    ~ThermalZones() { fs::remove_all(root_); }

    void write(const std::vector<Zone>& zones) {
        fs::remove_all(root_ / "sys/class/thermal");
        for (std::size_t i = 0; i < zones.size(); ++i) {
            auto dir = root_ / "sys/class/thermal" / ("thermal_zone" + std::to_string(i));
            fs::create_directories(dir);
            put(dir / "temp", zones[i].temp);
            for (std::size_t t = 0; t < zones[i].trips.size(); ++t) {
                put(dir / ("trip_point_" + std::to_string(t) + "_type"), zones[i].trips[t].first);
                put(dir / ("trip_point_" + std::to_string(t) + "_temp"), zones[i].trips[t].second);
            }
        }
    }
    const fs::path& root() const { return root_; }

private:
    static void put(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }
    fs::path root_;
};

TEST(SystemFilesTest, ThermalStateFromTripPoints) {
    using Trips = std::vector<std::pair<std::string, std::string>>;
    const Trips laptop = {{"active", "50000"}, {"passive", "95000"}, {"critical", "105000"}};
    const struct {
        const char* name;
        std::vector<ThermalZones::Zone> zones;
        int state;  // 0 nominal, 1 fair, 2 serious, 3 critical
    } cases[] = {
        {"no zones", {}, 0},
        {"cool", {{"60000", laptop}}, 0},  // past the fan trip only
        {"within ten degrees of passive", {{"85000", laptop}}, 1},
        {"at passive: throttling", {{"95000", laptop}}, 2},
        {"at critical", {{"105000", laptop}}, 3},
        {"at hot", {{"90000", {{"hot", "90000"}, {"critical", "100000"}}}}, 3},
        {"disabled trips are skipped", {{"52000", {{"passive", "0"}, {"critical", "-274000"}}}}, 0},
        {"unreadable temperature", {{"", laptop}}, 0},
        {"worst zone counts", {{"40000", laptop}, {"96000", laptop}, {"86000", laptop}}, 2},
    };
    ThermalZones zones("thermal-table");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zones.write(c.zones);
        EXPECT_EQ(readThermalState(zones.root()), static_cast<ThermalState>(c.state));
    }
    // A capture from a real laptop: placeholder trips, a Wi-Fi zone that cannot be read, cool.
    EXPECT_EQ(readThermalState(fixtures / "intel"), ThermalState::nominal);
    EXPECT_EQ(readThermalState(fixtures / "no-such-root"), ThermalState::nominal);
}

TEST(LinuxSystemInfoTest, BrandStringThroughTheSysctlProtocol) {
    LinuxSystemInfo info(fixtures / "apple-m2pro");
    std::size_t length = 0;
    EXPECT_EQ(info.sysctlByName(brandStringSysctlName, nullptr, &length), 0);
    ASSERT_EQ(length, std::string("Apple M2 Pro").size() + 1);
    std::string value(length, 'x');
    EXPECT_EQ(info.sysctlByName(brandStringSysctlName, value.data(), &length), 0);
    EXPECT_EQ(value, std::string("Apple M2 Pro") + '\0');

    char small[5] = {};
    length = sizeof small;
    EXPECT_NE(info.sysctlByName(brandStringSysctlName, small, &length), 0);
    EXPECT_EQ(std::string(small, length), "Apple");

    length = 0;
    EXPECT_NE(info.sysctlByName("hw.unknown", nullptr, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(info.machineName(), "MacBook Pro");

    LinuxSystemInfo unreadable(fixtures / "white-box");
    EXPECT_NE(unreadable.sysctlByName(brandStringSysctlName, nullptr, &length), 0);
    EXPECT_EQ(length, 0u);
}

TEST(LinuxSystemInfoTest, ThermalStateIsReadAtEveryCall) {
    ThermalZones zones("thermal-calls");
    const std::vector<std::pair<std::string, std::string>> trips = {{"passive", "95000"},
                                                                    {"critical", "105000"}};
    zones.write({{"110000", trips}});
    LinuxSystemInfo info(zones.root());
    EXPECT_EQ(info.thermalState(), ThermalState::critical);
    zones.write({{"50000", trips}});
    EXPECT_EQ(info.thermalState(), ThermalState::nominal);
}

}  // namespace
}  // namespace kestrune
