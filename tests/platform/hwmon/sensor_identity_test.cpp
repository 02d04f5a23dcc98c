// Who each sensor is, over recorded machines to which hardware is added as it is in life: a SATA drive
// whose driver's name sorts before every other chip's, a second GPU, a dock's sensor, and identical
// drives. The kernel numbers the hwmon folders in the order it found the devices, so every chip that
// was there is renumbered too. Every sensor that was there keeps its identity, name and reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/hwmon/device_address.h"
#include "platform/hwmon/hwmon_fixture.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// A device the way sysfs shows it under the machine's hwmon/.devices, and a hwmon folder for it.
struct Device {
    std::string chip;                             // the driver's name of its hwmon chip
    std::string path;                             // under .devices
    std::map<std::string, std::string> files;     // the device's own attributes
    std::map<std::string, std::string> channels;  // the chip's, "temp1_input" -> "41000"
};

Device sataDrive(const std::string& host, const std::string& wwid, int millidegrees) {
    return {
        "drivetemp",
        "pci0000:00/0000:00:17.0/ata" + host + "/host" + host + "/target" + host + ":0:0/" + host + ":0:0:0",
        {{"scsi_level", "8"}, {"wwid", wwid}},
        {{"temp1_input", std::to_string(millidegrees)}}};
}

Device nvmeDrive(const std::string& pci, const std::string& controller, int millidegrees) {
    return {"nvme",
            "pci0000:00/0000:00:1d.0/" + pci + "/nvme/" + controller,
            {},
            {{"temp1_input", std::to_string(millidegrees)}, {"temp1_label", "Composite"}}};
}

// Renumbers the machine's hwmon folders after `devices`, which the kernel found first, and adds them.
void plugIn(const fs::path& machine, const std::vector<Device>& devices) {
    const fs::path hwmon = machine / "hwmon";
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(hwmon))
        if (entry.path().filename().string().rfind("hwmon", 0) == 0) folders.push_back(entry.path());
    for (const auto& folder : folders) fs::rename(folder, hwmon / ("old-" + folder.filename().string()));
    for (const auto& folder : folders) {
        const int number = std::stoi(folder.filename().string().substr(5));
        fs::rename(hwmon / ("old-" + folder.filename().string()),
                   hwmon / ("hwmon" + std::to_string(number + static_cast<int>(devices.size()))));
    }
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const Device& device = devices[d];
        const fs::path home = hwmon / ".devices" / device.path;
        fs::create_directories(home);
        for (const auto& [name, text] : device.files) write(home / name, text);
        const fs::path folder = hwmon / ("hwmon" + std::to_string(d));
        write(folder / "name", device.chip);
        for (const auto& [name, text] : device.channels) write(folder / name, text);
        fs::create_directory_symlink("../.devices/" + device.path, folder / "device");
    }
}

// Every sensor offered, by identity: its name and what it reads.
std::map<std::string, std::string> sensors(const fs::path& machine) {
    auto provider = test::HwmonFixture::provider(machine);
    std::map<std::string, std::string> out;
    const SourceSample sample = provider->read({});
    for (std::size_t i = 0; i < sample.sensors->size(); ++i) {
        const auto& value = sample.readings[i].value;
        out[(*sample.sensors)[i].id] =
            (*sample.sensors)[i].name + " = " + (value ? std::to_string(*value) : std::string("-"));
    }
    return out;
}

class SensorIdentity : public ::testing::TestWithParam<std::string> {};

TEST_P(SensorIdentity, EverySensorKeepsItsIdentityWhenHardwareJoins) {
    test::MachineCopy machine(GetParam());
    const auto before = sensors(machine.path());
    ASSERT_FALSE(before.empty());

    plugIn(machine.path(),
           {sataDrive("0", "naa.5002538e40a1b2c3", 41000),
            // The same model twice: only its world-wide name tells it apart.
            sataDrive("1", "naa.5002538e40a1b2c4", 42000),
            {"amdgpu",
             "pci0000:00/0000:00:01.1/0000:0a:00.0",
             {},
             {{"temp1_input", "48000"}, {"temp1_label", "edge"}}},
            // A dock's sensor behind a USB port.
            {"dock_temp", "pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0", {}, {{"temp1_input", "30000"}}},
            nvmeDrive("0000:6f:00.0", "nvme7", 36000)});
    const auto after = sensors(machine.path());

    for (const auto& [id, sensor] : before) {
        ASSERT_TRUE(after.count(id)) << id << " is gone";
        EXPECT_EQ(after.at(id), sensor) << id;
    }
    const std::set<std::string> joined = {"drivetemp@naa.5002538e40a1b2c3/temp1",
                                          "drivetemp@naa.5002538e40a1b2c4/temp1", "amdgpu@0000:0a:00.0/temp1",
                                          "dock_temp@3-1:1.0/temp1", "nvme@0000:6f:00.0/temp1"};
    for (const auto& id : joined) EXPECT_TRUE(after.count(id) && !before.count(id)) << id;
    EXPECT_EQ(after.size(), before.size() + joined.size());
}

INSTANTIATE_TEST_SUITE_P(RecordedMachines, SensorIdentity,
                         ::testing::Values("nct-desktop", "intel-laptop", "amd-thinkpad", "hybrid-laptop",
                                           "mini-pc", "intel-mac", "apple-silicon"),
                         [](const auto& info) { return test::testName(info.param); });

// What the kernel numbers by the order it found things (hwmonN, nvmeN, a SCSI host) never counts; the
// place a device sits in and the name it gives itself do.
TEST(SensorIdentity, TheDevicesAddressIsWhatTheKernelDoesNotRenumber) {
    test::MachineCopy machine("nct-desktop");
    const fs::path devices = machine.path() / "hwmon" / ".devices";
    struct Case {
        const char* what;
        Device device;
        std::string address;
    };
    const Case cases[] = {
        {"an NVMe drive, by its controller's PCI function", nvmeDrive("0000:02:00.0", "nvme3", 1),
         "0000:02:00.0"},
        {"a SATA drive, by its world-wide name",
         sataDrive("4", "t10.ATA     Samsung SSD 860 EVO 500GB   S3Z9NB0K", 1),
         "t10.ATA_Samsung_SSD_860_EVO_500GB_S3Z9NB0K"},
        {"a SATA drive without one, by its serial",
         {"drivetemp",
          "ata6/host5/target5:0:0/5:0:0:0",
          {{"scsi_level", "8"}, {"vpd_pg80", std::string("\0\x80\0\x0a", 4) + "WD-WX1234 "}},
          {}},
         "WD-WX1234"},
        {"a PCI device, by its address", {"amdgpu", "pci0000:00/0000:03:00.0", {}, {}}, "0000:03:00.0"},
        {"a platform device, by its name", {"coretemp", "platform/coretemp.0", {}, {}}, "coretemp.0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = devices / c.device.path;
        fs::create_directories(home);
        for (const auto& [name, text] : c.device.files) std::ofstream(home / name, std::ios::binary) << text;
        const fs::path folder = machine.path() / "hwmon" / ("hwmon" + std::to_string(90 + n++));
        fs::create_directories(folder);
        fs::create_directory_symlink(fs::relative(home, folder), folder / "device");
        EXPECT_EQ(stableDeviceAddress(folder.string()), c.address);
    }
    EXPECT_EQ(stableDeviceAddress((machine.path() / "hwmon" / "hwmon0").string()), "");  // a virtual chip
}

// Two chips with no device behind them and one driver's name cannot be told apart by anything but
// their order: each is offered once, the later one numbered.
TEST(SensorIdentity, TwoChipsTheSourcesCannotTellApartAreStillTwoSensors) {
    test::MachineCopy machine("nct-desktop");
    const fs::path twin = machine.path() / "hwmon" / "hwmon9";
    fs::copy(machine.path() / "hwmon" / "hwmon0", twin,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const auto offered = sensors(machine.path());
    EXPECT_TRUE(offered.count("acpitz@virtual/temp1"));
    EXPECT_TRUE(offered.count("acpitz@virtual/temp1#2"));
}

// A drive is named by its model, as the kernel keeps it (a SATA drive's SCSI model, padded; an NVMe
// controller's, below the PCI function on older kernels), with the driver's label where it has several
// sensors; two of one model are numbered; a drive whose model sysfs lacks keeps the driver's names.
TEST(SensorIdentity, DrivesAreNamedByTheirModelAndTwoOfOneModelStayApart) {
    test::MachineCopy machine("mini-pc");
    Device sata = sataDrive("0", "naa.5002538e40a1b2c3", 41000);
    sata.files["model"] = "Samsung SSD 870 ";
    Device bare = sataDrive("1", "naa.5000c500a1b2c3d4", 33000);
    auto pro = [](const std::string& pci, const std::string& controller) {
        Device drive = nvmeDrive(pci, controller, 38000);
        drive.files["model"] = "Samsung SSD 980 PRO 1TB                 ";
        drive.channels["temp2_input"] = "45000";
        drive.channels["temp2_label"] = "Sensor 1";
        return drive;
    };
    // An older kernel hangs the chip off the PCI function; the controller's model is below it.
    Device older = {"nvme",
                    "pci0000:00/0000:00:1d.0/0000:71:00.0",
                    {{"nvme/nvme5/model", "WD_BLACK SN850X 2000GB"}},
                    {{"temp1_input", "40000"}, {"temp1_label", "Composite"}}};
    plugIn(machine.path(), {sata, bare, pro("0000:6f:00.0", "nvme7"), pro("0000:70:00.0", "nvme8"), older});
    const auto offered = sensors(machine.path());
    const std::map<std::string, std::string> named = {
        {"drivetemp@naa.5002538e40a1b2c3/temp1", "Samsung SSD 870 = 41.000000"},
        {"drivetemp@naa.5000c500a1b2c3d4/temp1", "temp1 · drivetemp = 33.000000"},
        {"nvme@0000:6f:00.0/temp1", "Samsung SSD 980 PRO 1TB · Composite = 38.000000"},
        {"nvme@0000:6f:00.0/temp2", "Samsung SSD 980 PRO 1TB · Sensor 1 = 45.000000"},
        {"nvme@0000:70:00.0/temp1", "Samsung SSD 980 PRO 1TB 2 · Composite = 38.000000"},
        {"nvme@0000:70:00.0/temp2", "Samsung SSD 980 PRO 1TB 2 · Sensor 1 = 45.000000"},
        {"nvme@0000:71:00.0/temp1", "WD_BLACK SN850X 2000GB = 40.000000"},
    };
    for (const auto& [id, name] : named) {
        ASSERT_TRUE(offered.count(id)) << id;
        EXPECT_EQ(offered.at(id), name) << id;
    }
}

// The fault this replaces: a drive whose driver sorts first took the key an earlier version had given
// the NVMe drive, so what was stored under that key followed a slot, not the drive. The upgrade maps
// each earlier key once, on the machine as it was.
TEST(SensorIdentity, EarlierKeysFollowedASlotAndAreMappedOnceOnTheMachineThatWroteThem) {
    test::MachineCopy machine("nct-desktop");
    const auto before = test::HwmonFixture::provider(machine.path())->legacyKeys();
    ASSERT_EQ(before.at("TH00"), "nvme@0000:e1:00.0/temp1");
    ASSERT_EQ(before.at("TH01"), "nvme@0000:e1:00.0/temp2");
    plugIn(machine.path(), {sataDrive("0", "naa.5002538e40a1b2c3", 41000)});
    const auto after = test::HwmonFixture::provider(machine.path())->legacyKeys();
    EXPECT_EQ(after.at("TH00"), "drivetemp@naa.5002538e40a1b2c3/temp1");  // what went wrong
    EXPECT_EQ(after.at("TH10"), "nvme@0000:e1:00.0/temp1");
}

}  // namespace
}  // namespace kestrune
