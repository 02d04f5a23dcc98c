// Each recorded machine from its hwmon tree to what a person reads: libsensors over the fixture (in a
// mount namespace of its own), the provider, the stand-in controller, the store, and the dashboard drawn
// offscreen. What is read back is the tray item's temperature and the sensor list as its rows show it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/export/machine_report.h"
#include "platform/hwmon/mount_namespace_fixture.h"
#include "platform/sources/machine_sources.h"
#include "support/child_process.h"
#include "support/gui_test_app.h"
#include "support/nvml_stand_in.h"
#include "support/scratch_dir.h"
#include "support/udisks_standin.h"
#include "support/view_rig.h"
#include "ui/dashboard/dashboard_view.h"
#include "ui/dashboard/group_list.h"
#include "ui/dashboard/schematic_view.h"
#include "ui/dashboard/sensors_section.h"
#include "ui/dashboard/tone_label.h"
#include "ui/menubar/menu_bar_label.h"
#include "ui/menubar/menu_panel_model.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

fs::path machine(const std::string& name) {
    return fs::path(KESTRUNE_TEST_DATA) / "hwmon" / name;
}

// The tray's temperature, then one line per group ("CPU: 12, max 38.0 °C") and one per row as the
// sensor list draws it ("  Core 0 Tp01"), then one per fan row of the panel.
std::string whatAPersonReads(const std::string& name, const std::string& screenshot,
                             const std::string& nvidiaPci = "/nonexistent", std::string* json = nullptr) {
    test::guiApp();
    MachineSourcesOptions options;
    options.nvml.pciRoot = nvidiaPci;     // the host's own GPUs have no part in a recorded machine
    options.sensorsConfig = "/dev/null";  // the host's configuration must not relabel the fixture
    options.powerSupplyRoot = (machine(name) / "power_supply").string();
    std::shared_ptr<SourcesProvider> provider = makeMachineSources(options);
    if (!provider) return "no provider";
    std::ostringstream out;
    {
        test::FixedSystemInfo info;
        if (name == "nct-desktop") {  // the title of the screenshot: the board and its processor
            info.name = "ASUSTeK COMPUTER INC. PRIME Z690-P D4";
            info.brand = "12th Gen Intel(R) Core(TM) i5-12600KF";
        }
        if (name == "hybrid-laptop") {
            info.name = "Hybrid laptop";
            info.brand = "13th Gen Intel(R) Core(TM) i7-13700H";
            info.kind = Chassis::fromSmbios(10);  // Notebook
        }
        // The fixtures hold no firmware tables: each says here what its firmware would.
        if (name == "nct-desktop") info.kind = Chassis::fromSmbios(3);  // Desktop
        if (name == "mini-pc") {
            info.name = "Mini PC";
            info.brand = "AMD Ryzen 7 5800U with Radeon Graphics";
            info.kind = Chassis::fromSmbios(35);  // Mini PC
        }
        test::ViewRig rig(*provider, info);
        rig.sample();
        rig.sample();
        DashboardView view(*rig.store, *rig.monitor, rig.systemInfo, rig.views);
        view.resize(1000, 880);
        view.show();
        QApplication::processEvents();

        out << "tray " << MenuBarLabel::make(MenuBarMode::temperature, rig.store->current().cpu, {}).text()
            << "\n";
        SensorsSection* section = view.sensorsSection();
        out << "count " << section->countLine().toStdString() << "\n";
        if (!section->hiddenToggle()->isHidden())
            out << "toggle " << section->hiddenToggle()->text().toStdString() << "\n";
        for (const auto& group : section->model().groups) {
            out << group.title << ": " << group.summary << "\n";
            GroupList* list = section->groupList(group.group);
            for (const auto& row : group.rows) {
                ToneLabel* name = list ? list->nameLabel(row.key) : nullptr;
                out << "  " << (name ? name->text().toStdString() : "(no row)") << " " << row.key << "\n";
            }
        }
        for (const Fan& fan : rig.store->fans()) {
            auto row = MenuPanelModel::fan(fan);
            out << "fan " << row.label << ": " << row.value << "\n";
        }
        // The desktop drawing's parts, where the machine gets it.
        if (const auto& desktop = view.schematicView()->desktop()) {
            out << "schematic cpu " << desktop->cpu.value << (desktop->gpu ? ", gpu" : "")
                << (desktop->memory ? ", memory" : "");
            for (const auto& drive : desktop->drives) out << ", drive " << drive.title << " " << drive.value;
            for (const auto& ring : desktop->fans) out << ", ring " << ring.title;
            out << "\n";
        }
        if (json) *json = MachineReport::from(*rig.store, info.name).json();
        if (!screenshot.empty()) {
            view.resize(1000, view.widget()->heightForWidth(1000) + 1);
            QApplication::processEvents();
            view.widget()->grab().save(QString::fromStdString(screenshot));
        }
    }
    return out.str();
}

struct Machine {
    std::string name;
    std::string reads;
};

class RealMachine : public ::testing::TestWithParam<Machine> {};

TEST_P(RealMachine, ShowsEverySensorByItsDriversNameWithTheCpuFigureInTheTray) {
    const Machine& m = GetParam();
    const std::string screenshot = m.name == "nct-desktop" || m.name == "hybrid-laptop" || m.name == "mini-pc"
                                       ? std::string(KESTRUNE_BUILD_DIR "/dashboard-") + m.name + ".png"
                                       : "";
    const std::string dataOut = "\ndata out:\n";
    auto run = test::runWithHwmonTree(machine(m.name) / "hwmon", [&] {
        // The host's own disk service, if any, has no part in a recorded machine.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrune-system-bus", 1);
        std::string json;
        std::string reads = whatAPersonReads(m.name, screenshot, "/nonexistent", &json);
        return reads + dataOut + json;
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    const auto split = run.output.find(dataOut);
    ASSERT_NE(split, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(0, split), m.reads);
    // The data out names every sensor as its row does.
    const std::string json = run.output.substr(split + dataOut.size());
    std::istringstream rows(m.reads);
    for (std::string line; std::getline(rows, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        const std::string key = line.substr(line.rfind(' ') + 1);
        const std::string name = line.substr(2, line.rfind(' ') - 2);
        EXPECT_NE(json.find("{\"key\": \"" + key + "\", \"name\": \"" + name + "\""), std::string::npos)
            << key << " " << name;
    }
}

// The desktop board's floating inputs (CPUTIN, AUXTIN0, AUXTIN3 above 100 °C, AUXTIN2 at its own limit)
// and its four unconnected headers stay out; its fans keep the chip's numbers. The Dell's only CPU
// reading is dell_smm's. The ThinkPad's ACPI fan device does not repeat its one fan. The MacBook's
// controller keys keep the catalogue's names; coretemp's beside them carry the driver's.
const Machine machines[] = {
    {"nct-desktop", R"(tray 26°
count 19 live sensors. Tick to plot on the chart (up to 12).
toggle Show 4 hidden sensors
CPU: 12, max 38.0 °C
  Package id 0 coretemp@coretemp.0/temp1
  Core 0 coretemp@coretemp.0/temp2
  Core 4 coretemp@coretemp.0/temp6
  Core 8 coretemp@coretemp.0/temp10
  Core 12 coretemp@coretemp.0/temp14
  Core 16 coretemp@coretemp.0/temp18
  Core 20 coretemp@coretemp.0/temp22
  Core 28 coretemp@coretemp.0/temp30
  Core 29 coretemp@coretemp.0/temp31
  Core 30 coretemp@coretemp.0/temp32
  Core 31 coretemp@coretemp.0/temp33
  PECI Agent 0 Calibration · nct6798 nct6798@nct6775.656/temp7
SSD and storage: 3, max 44.9 °C
  Composite · nvme nvme@0000:e1:00.0/temp1
  Sensor 1 · nvme nvme@0000:e1:00.0/temp2
  Sensor 2 · nvme nvme@0000:e1:00.0/temp3
Chassis and palm rest: 1, max 27.8 °C
  temp1 · acpitz acpitz@virtual/temp1
Other: 3, max 45.0 °C
  SYSTIN · nct6798 nct6798@nct6775.656/temp1
  AUXTIN1 · nct6798 nct6798@nct6775.656/temp4
  PCH_CHIP_TEMP · nct6798 nct6798@nct6775.656/temp8
fan Fan 2: 863 rpm
fan Fan 7: 1150 rpm
schematic cpu 25.6, drive Composite · nvme 34, drive Sensor 1 · nvme 34, drive Sensor 2 · nvme 45, ring Fan 2, ring Fan 7
)"},
    {"dell-desktop", R"(tray 38°
count 5 live sensors. Tick to plot on the chart (up to 12).
CPU: 1, max 38.0 °C
  CPU · dell_smm dell_smm@dell_smm_hwmon/temp1
Chassis and palm rest: 2, max 36.0 °C
  temp1 · acpitz acpitz@virtual/temp1
  Other · dell_smm dell_smm@dell_smm_hwmon/temp3
Airflow and ambient: 1, max 35.0 °C
  Ambient · dell_smm dell_smm@dell_smm_hwmon/temp2
Other: 1, max 35.5 °C
  temp1 · pch_skylake pch_skylake@virtual/temp1
fan Processor Fan: 1210 rpm, 34%
)"},
    {"amd-thinkpad", R"(tray 41°
count 5 live sensors. Tick to plot on the chart (up to 12).
CPU: 2, max 41.5 °C
  Tctl k10temp@0000:00:18.3/temp1
  CPU · thinkpad thinkpad@thinkpad_hwmon/temp1
GPU: 1, max 41.0 °C
  edge · amdgpu amdgpu@0000:05:00.0/temp1
SSD and storage: 1, max 25.9 °C
  Composite · nvme nvme@0000:02:00.0/temp1
Wireless: 1, max 26.0 °C
  temp1 · iwlwifi_1 iwlwifi_1@virtual/temp1
fan Fan 1: 2310 rpm
)"},
    {"macbook-2007", R"(tray 50°
count 9 live sensors. Tick to plot on the chart (up to 12).
CPU: 4, max 52.5 °C
  CPU sensor TC0D
  CPU sensor TC0P
  Core 0 coretemp@coretemp.0/temp2
  Core 1 coretemp@coretemp.0/temp3
Memory: 1, max 45.5 °C
  Memory sensor TM0P
SSD and storage: 1, max 49.0 °C
  SSD and storage sensor TN0P
Battery: 1, max 30.3 °C
  Battery sensor 1 TB0T
Chassis and palm rest: 1, max 31.8 °C
  Chassis and palm rest sensor Ts0P
Other: 1, max 44.0 °C
  Other sensor Th0H
fan Fan 1: 1999 rpm, 33%
)"},
    // The hybrid laptop's discrete GPU sleeps: its three sensors are listed asleep, its group says so,
    // and the CPU and the drives read as usual. Each drive is its model as sysfs has it (the SATA one's
    // SCSI model is 16 characters), one sensor each, so no label follows.
    {"hybrid-laptop", R"(tray 51°
count 5 live sensors. Tick to plot on the chart (up to 12).
CPU: 3, max 52.0 °C
  Package id 0 coretemp@coretemp.0/temp1
  Core 0 coretemp@coretemp.0/temp2
  Core 1 coretemp@coretemp.0/temp3
GPU: asleep
  edge · amdgpu amdgpu@0000:03:00.0/temp1
  junction · amdgpu amdgpu@0000:03:00.0/temp2
  mem · amdgpu amdgpu@0000:03:00.0/temp3
SSD and storage: 2, max 38.9 °C
  Samsung SSD 870 drivetemp@t10.ATA_Samsung_SSD_870_EVO_1TB_S6PTNX0T512345/temp1
  SAMSUNG MZVL2512HCJQ-00B00 nvme@nvme0/temp1
)"},
    {"mini-pc", R"(tray 49°
count 3 live sensors. Tick to plot on the chart (up to 12).
CPU: 1, max 48.6 °C
  Tctl k10temp@0000:00:18.3/temp1
SSD and storage: 2, max 41.9 °C
  Composite · nvme nvme@0000:01:00.0/temp1
  Sensor 1 · nvme nvme@0000:01:00.0/temp2
fan Fan 1: 2210 rpm
schematic cpu 48.6, drive Composite · nvme 42, drive Sensor 1 · nvme 42, ring Fan 1
)"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, RealMachine, ::testing::ValuesIn(machines), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// `kestrune --json` on the desktop board, run for real over its hwmon tree and with a settings file in
// which the user hid one sensor and showed one floating input again: every sensor carries the name
// its row has above, the floating inputs and the user's choice are hidden, and the settings file is
// left as it was.
TEST(RealMachineDataOut, JsonNamesAndHidesEverySensorAsTheSensorListDoes) {
    const fs::path program = KESTRUNE_BUILD_DIR "/app/kestrune";
    if (!fs::exists(program)) GTEST_SKIP() << "the program is not built";
    test::ScratchDir config;
    fs::create_directories(config / "Kestrune");
    const std::string settings =
        "[hiddenSensors]\n1\\value=TH01\nsize=1\n\n[shownSensors]\n1\\value=Tx03\nsize=1\n";
    std::ofstream(config / "Kestrune" / "Kestrune.conf") << settings;

    auto run = test::runWithHwmonTree(machine("nct-desktop") / "hwmon", [&]() -> std::string {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrune-system-bus", 1);
        // The host's libsensors configuration must not relabel the fixture.
        if ((fs::exists("/etc/sensors3.conf") &&
             ::mount("/dev/null", "/etc/sensors3.conf", nullptr, MS_BIND, nullptr) != 0) ||
            (fs::is_directory("/etc/sensors.d") &&
             ::mount("none", "/etc/sensors.d", "tmpfs", 0, "size=4k") != 0))
            return "cannot set the host's sensors configuration aside";
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        std::string json;
        return test::runChildOutput({program.string(), "--json"}, &json) == 0 ? json : "failed: " + json;
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    const std::string& json = run.output;

    // Each row of the sensor list above ("  Core 4 Tp02"), by its key and name.
    std::istringstream rows(machines[0].reads);
    int named = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        const std::string key = line.substr(line.rfind(' ') + 1);
        const std::string name = line.substr(2, line.rfind(' ') - 2);
        EXPECT_NE(json.find("{\"key\": \"" + key + "\", \"name\": \"" + name + "\""), std::string::npos)
            << key << " " << name;
        ++named;
    }
    EXPECT_EQ(named, 19);
    auto hidden = [&json](const std::string& key) {
        const auto at = json.find("{\"key\": \"" + key + "\"");
        if (at == std::string::npos) return std::string("not listed");
        const std::string line = json.substr(at, json.find('}', at) - at);
        return std::string(line.find("\"hidden\": true") != std::string::npos ? "hidden" : "shown");
    };
    // CPUTIN, AUXTIN0 and AUXTIN3 float; the settings name the earlier version's keys (TH01, Tx03),
    // read as the upgrade maps them.
    for (const char* key : {"nct6798@nct6775.656/temp2", "nct6798@nct6775.656/temp3",
                            "nct6798@nct6775.656/temp6", "nvme@0000:e1:00.0/temp2"})
        EXPECT_EQ(hidden(key), "hidden") << key;
    EXPECT_EQ(hidden("nct6798@nct6775.656/temp5"), "shown");  // AUXTIN2 floats, but the user chose to see it
    EXPECT_EQ(hidden("coretemp@coretemp.0/temp6"), "shown");
    std::ifstream kept(config / "Kestrune" / "Kestrune.conf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), settings);
}

// The desktop with two SATA drives and no drivetemp module: the disk service (a stand-in on a private
// system bus) reports their SMART temperatures, which join the storage group by the drives' models, in
// the sensor list and in `kestrune --json`, beside the chips.
TEST(RealMachineDrives, SataDrivesOfTheDiskServiceShowInTheSensorListAndTheData) {
    test::PrivateSystemBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    test::UDisksStandIn service(bus, test::twoSataDrives());
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";

    auto run = test::runWithHwmonTree(machine("dell-desktop") / "hwmon", [&] {
        return whatAPersonReads("dell-desktop", KESTRUNE_BUILD_DIR "/dashboard-sata-drives.png");
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    // The Dell's own rows, with the drives in the storage group it lacked.
    std::string reads = machines[1].reads;
    ASSERT_EQ(machines[1].name, "dell-desktop");
    reads.replace(reads.find("count 5 "), 8, "count 7 ");
    const std::string cpu = "  CPU · dell_smm dell_smm@dell_smm_hwmon/temp1\n";
    reads.insert(reads.find(cpu) + cpu.size(),
                 "SSD and storage: 2, max 37.0 °C\n"
                 "  Samsung SSD 870 EVO 1TB udisks@Samsung_SSD_870_EVO_1TB_S6PTNX0T512345/temp\n"
                 "  WDC WD40EFRX-68N32N0 udisks@WDC_WD40EFRX_68N32N0_WD_WCC7K1234567/temp\n");
    EXPECT_EQ(run.output, reads);

    const fs::path program = KESTRUNE_BUILD_DIR "/app/kestrune";
    if (!fs::exists(program)) GTEST_SKIP() << "the program is not built";
    test::ScratchDir config;
    auto data = test::runWithHwmonTree(machine("dell-desktop") / "hwmon", [&]() -> std::string {
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        std::string json;
        return test::runChildOutput({program.string(), "--json"}, &json) == 0 ? json : "failed: " + json;
    });
    ASSERT_TRUE(data.ok) << data.output;
    for (const char* row : {"{\"key\": \"udisks@Samsung_SSD_870_EVO_1TB_S6PTNX0T512345/temp\", \"name\": "
                            "\"Samsung SSD 870 EVO 1TB\"",
                            "{\"key\": \"udisks@WDC_WD40EFRX_68N32N0_WD_WCC7K1234567/temp\", \"name\": "
                            "\"WDC WD40EFRX-68N32N0\""})
        EXPECT_NE(data.output.find(row), std::string::npos) << row << "\n" << data.output;
}

// The desktop with an NVIDIA card on NVIDIA's own driver and the two SATA drives: the GPU through NVML
// (a stand-in library built from its published C API, over a PCI fixture that says it is awake) and the
// drives through the disk service, in the sensor list, the panel's fan rows, the schematic's GPU tile
// and the data out; the screenshot in docs/sensors.md.
TEST(RealMachineDrives, AnNvidiaGpuAndSataDrivesShowLikeEveryOtherSensor) {
    test::NvmlStandIn nvml;
    if (!nvml.loaded()) GTEST_SKIP() << "the stand-in NVML library did not load";
    nvml.addGpu("0000:01:00.0", "NVIDIA GeForce RTX 3060", 47, 38);
    test::ScratchDir pci;
    for (const auto& [file, text] : {std::pair{"vendor", "0x10de"},
                                     {"class", "0x030000"},
                                     {"power/runtime_status", "active"},
                                     {"power_state", "D0"}}) {
        fs::create_directories((pci / "0000:01:00.0" / file).parent_path());
        std::ofstream(pci / "0000:01:00.0" / file) << text << "\n";
    }
    test::PrivateSystemBus bus;
    if (!bus.up()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    test::UDisksStandIn service(bus, test::twoSataDrives());
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";

    auto run = test::runWithHwmonTree(machine("dell-desktop") / "hwmon", [&] {
        std::string json;
        const std::string reads = whatAPersonReads(
            "dell-desktop", KESTRUNE_BUILD_DIR "/dashboard-nvidia-sata.png", pci.path().string(), &json);
        return reads + json;
    });
    if (!run.root) GTEST_SKIP() << "libsensors reads only /sys/class/hwmon; a namespace needs root";
    ASSERT_TRUE(run.ok) << run.output;
    for (
        const char* line :
        {"GPU: 1, max 47.0 °C\n  NVIDIA GeForce RTX 3060 nvidia@0000:01:00.0/temperature\n",
         "  Samsung SSD 870 EVO 1TB udisks@Samsung_SSD_870_EVO_1TB_S6PTNX0T512345/temp\n"
         "  WDC WD40EFRX-68N32N0 udisks@WDC_WD40EFRX_68N32N0_WD_WCC7K1234567/temp\n",
         "fan NVIDIA GeForce RTX 3060 fan: 38%\n",
         R"({"key": "nvidia@0000:01:00.0/temperature", "name": "NVIDIA GeForce RTX 3060", "group": "GPU", "celsius": 47)",
         R"("percent": 38})",
         R"({"key": "udisks@WDC_WD40EFRX_68N32N0_WD_WCC7K1234567/temp", "name": "WDC WD40EFRX-68N32N0")"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

}  // namespace
}  // namespace kestrune
