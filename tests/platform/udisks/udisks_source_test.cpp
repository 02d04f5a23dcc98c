#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/sampling/sampler.h"
#include "platform/sources/sources_provider.h"
#include "platform/udisks/hwmon_drives.h"
#include "platform/udisks/udisks_source.h"
#include "support/scratch_dir.h"
#include "support/udisks_standin.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using test::UDisksStandIn;

// --- Which drives a kernel chip already shows, and which drives are offered at all ---

TEST(HwmonDrives, AChipCoversTheBlockDevicesUnderItsDevice) {
    const std::string scsi = "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:1";
    const std::string pci = "/sys/devices/pci0000:00/0000:00:1d.0/0000:01:00.0";
    const std::vector<SysfsBlock> blocks = {
        {"sda", scsi + "/block/sda", ""},
        // A sibling whose name only starts like the chip's device is not under it.
        {"sdb", scsi + "0/block/sdb", ""},
        {"nvme0n1", pci + "/nvme/nvme0/nvme0n1", "S5GXNX0R123"},
        {"sdc", "/sys/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc", ""},
    };
    struct Case {
        const char* what;
        std::vector<SysfsDriveChip> chips;
        HwmonDrives covered;
    } cases[] = {
        {"drivetemp", {{"drivetemp", scsi}}, {{"sda"}, {}}},
        {"nvme, with its serial", {{"nvme", pci}}, {{"nvme0n1"}, {"S5GXNX0R123"}}},
        {"not a drive's chip", {{"coretemp", scsi}}, {}},
        {"virtual chip", {{"drivetemp", ""}}, {}},
        {"both", {{"drivetemp", scsi}, {"nvme", pci}}, {{"nvme0n1", "sda"}, {"S5GXNX0R123"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(drivesOfChips(c.chips, blocks), c.covered) << c.what;

    UDisksDrive drive;
    drive.blockDevices = {"sdc"};
    drive.serial = "WD-123";
    EXPECT_FALSE(shownByHwmon(drive, {{"sda"}, {"S5GXNX0R123"}}));
    EXPECT_TRUE(shownByHwmon(drive, {{"sdc"}, {}}));
    EXPECT_TRUE(shownByHwmon(drive, {{}, {"WD-123"}}));
    drive.serial.clear();
    EXPECT_FALSE(shownByHwmon(drive, {{}, {""}})) << "an unknown serial matches nothing";
}

TEST(HwmonDrives, FollowsTheLinksOfASysfsTree) {
    test::ScratchDir sys;
    const fs::path scsi = sys / "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0";
    const fs::path other = sys / "devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0";
    for (const fs::path& p : {scsi / "block/sda", other / "block/sdb", sys / "devices/platform/coretemp.0",
                              sys / "class/hwmon/hwmon0", sys / "class/hwmon/hwmon1", sys / "class/block"})
        fs::create_directories(p);
    std::ofstream(sys / "class/hwmon/hwmon0/name") << "coretemp\n";
    fs::create_directory_symlink(sys / "devices/platform/coretemp.0", sys / "class/hwmon/hwmon0/device");
    std::ofstream(sys / "class/hwmon/hwmon1/name") << "drivetemp\n";
    fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0",
                                 sys / "class/hwmon/hwmon1/device");
    fs::create_directory_symlink(scsi / "block/sda", sys / "class/block/sda");
    fs::create_directory_symlink(other / "block/sdb", sys / "class/block/sdb");

    EXPECT_EQ(hwmonDrives(sys.path()), (HwmonDrives{{"sda"}, {}}));
    EXPECT_EQ(hwmonDrives(sys / "missing"), HwmonDrives{});
}

TEST(UDisksSource, OffersDrivesWithSmartOnThatNoChipShows) {
    UDisksDrive drive;
    drive.object = "/org/freedesktop/UDisks2/drives/Samsung_SSD_870_EVO_1TB_S6PT";
    drive.model = "Samsung SSD 870 EVO 1TB";
    drive.blockDevices = {"sdb"};
    drive.hasSmart = drive.smartSupported = drive.smartEnabled = true;

    auto sensor = UDisksSource::offer(drive, {});
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->id, "udisks@Samsung_SSD_870_EVO_1TB_S6PT/temp");
    EXPECT_EQ(sensor->name, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(sensor->group, SensorGroup::storage);
    EXPECT_EQ(sensor->kind, OfferedSensor::Kind::temperature);

    struct Case {
        const char* what;
        bool UDisksDrive::*flag;
    } without[] = {{"no SMART", &UDisksDrive::hasSmart},
                   {"SMART not supported", &UDisksDrive::smartSupported},
                   {"SMART disabled", &UDisksDrive::smartEnabled}};
    for (const Case& c : without) {
        UDisksDrive d = drive;
        d.*c.flag = false;
        EXPECT_FALSE(UDisksSource::offer(d, {})) << c.what;
    }
    EXPECT_FALSE(UDisksSource::offer(drive, {{"sdb"}, {}})) << "a drivetemp chip shows it";
}

// --- Against a disk service on a private system bus ---

constexpr std::uint64_t now = 1'800'000'000;

UDisksStandIn::Drive evo() {
    return {"Samsung_SSD_870_EVO_1TB_S6PT",
            "Samsung SSD 870 EVO 1TB",
            "S6PT",
            "/dev/sdb",
            true,
            true,
            true,
            310.15,
            now - 60};
}
// In standby since an hour: the service keeps its last reading.
UDisksStandIn::Drive standby() {
    return {"WDC_WD40EFRX_68N32N0_WD_1",
            "WDC WD40EFRX-68N32N0",
            "WD-1",
            "/dev/sdc",
            true,
            true,
            true,
            305.15,
            now - 3600};
}
UDisksStandIn::Drive noSmart() {
    return {"USB_Flash_1", "USB Flash Disk", "F1", "/dev/sdd", false, false, false, 0, 0};
}
// A drive whose drivetemp chip is loaded (it is sda there).
UDisksStandIn::Drive covered() {
    return {"ST1000DM003_Z1", "ST1000DM003-1CH162", "Z1", "/dev/sda", true, true, true, 300.15, now};
}

std::string json(const UDisksStandIn::Drive& d) {
    return "{\"name\": \"" + d.name + "\", \"model\": \"" + d.model + "\", \"serial\": \"" + d.serial +
           "\", \"device\": \"" + d.device + "\", \"ata\": " + (d.ata ? "true" : "false") +
           ", \"supported\": " + (d.supported ? "true" : "false") +
           ", \"enabled\": " + (d.enabled ? "true" : "false") + ", \"kelvin\": " + std::to_string(d.kelvin) +
           ", \"updated\": " + std::to_string(d.updated) + "}";
}

class UDisksBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.up()) GTEST_SKIP() << "dbus-daemon cannot start a private bus here";
    }
    // The source as the machine's wiring makes it, with sda shown by a drivetemp chip.
    std::unique_ptr<UDisksSource> open() {
        return UDisksSource::open([] { return HwmonDrives{{"sda"}, {}}; });
    }
    // What lookAtDevices sees once the service's last announcements have arrived.
    static bool heard(UDisksSource& source) {
        source.bus().sync();
        source.lookAtDevices();
        return source.changed();
    }

    test::PrivateSystemBus bus;
};

TEST_F(UDisksBusTest, ReadsTheCachedSmartTemperatureOfEachDriveToShowAndNeverAsksTheDisk) {
    UDisksStandIn service(bus, "[" + json(evo()) + ", " + json(standby()) + ", " + json(noSmart()) + ", " +
                                   json(covered()) + "]");
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";
    auto source = open();
    ASSERT_TRUE(source);

    ASSERT_EQ(source->offered().size(), 2u) << "no SMART, and shown by drivetemp, are left out";
    // The service lists its objects by path, so the order is the drives' names'.
    EXPECT_EQ(source->offered()[0].name, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(source->offered()[1].name, "WDC WD40EFRX-68N32N0");
    source->lookAtDevices();
    EXPECT_NEAR(source->read(0).value_or(0), 37.0, 1e-9);
    EXPECT_NEAR(source->read(1).value_or(0), 32.0, 1e-9);
    EXPECT_EQ(source->readAt(1), static_cast<std::int64_t>(now - 3600));

    // Through the provider, as the sampler sees them: storage, under the drives' own names, named, with
    // when the drive gave them.
    std::vector<std::unique_ptr<SensorSource>> sources;
    sources.push_back(std::move(source));
    SourcesProvider provider(std::move(sources));
    const SourceSample sample = provider.read({});
    ASSERT_EQ(sample.sensors->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*sample.sensors)[i].group, SensorGroup::storage);
        ASSERT_TRUE(sample.readings[i].readAt) << i;
    }
    EXPECT_EQ((*sample.sensors)[0].id, "udisks@" + evo().name + "/temp");
    EXPECT_EQ((*sample.sensors)[0].name, "Samsung SSD 870 EVO 1TB");
    EXPECT_EQ(sample.readings[1].readAt, static_cast<std::int64_t>(now - 3600));

    // Nothing that would wake a disk was called on any drive.
    for (const auto& d : {evo(), standby(), covered()}) {
        sd_bus_message* reply = nullptr;
        ASSERT_GE(sd_bus_call_method(bus.bus(), UDisksStandIn::name,
                                     ("/org/freedesktop/UDisks2/drives/" + d.name).c_str(),
                                     "org.freedesktop.DBus.Mock", "GetCalls", nullptr, &reply, ""),
                  0);
        ASSERT_GT(sd_bus_message_enter_container(reply, 'a', "(tsav)"), 0);
        EXPECT_GT(sd_bus_message_at_end(reply, 0), 0) << d.name << " was asked something";
        sd_bus_message_unref(reply);
    }
}

TEST_F(UDisksBusTest, FollowsNewValuesAndDrivesThatComeAndGo) {
    UDisksStandIn service(bus, "[" + json(evo()) + "]");
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";
    auto source = open();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->offered().size(), 1u);
    EXPECT_FALSE(heard(*source));

    // The service's own refresh: the new value is read without listing the drives again.
    ASSERT_TRUE(service.setSmart(evo().name, 315.15, now));
    EXPECT_FALSE(heard(*source));
    EXPECT_NEAR(source->read(0).value_or(0), 42.0, 1e-9);
    EXPECT_EQ(source->readAt(0), static_cast<std::int64_t>(now));

    // A drive plugged in, one without SMART, one shown by drivetemp: only the first joins.
    ASSERT_TRUE(service.addDrive(standby()));
    ASSERT_TRUE(service.addDrive(noSmart()));
    EXPECT_TRUE(heard(*source));
    EXPECT_TRUE(source->rediscover());
    ASSERT_EQ(source->offered().size(), 2u);
    EXPECT_NEAR(source->read(1).value_or(0), 32.0, 1e-9);
    ASSERT_TRUE(service.addDrive(covered()));
    EXPECT_TRUE(heard(*source));
    EXPECT_FALSE(source->rediscover());
    EXPECT_EQ(source->offered().size(), 2u);

    // SMART switched off and on again (the user's choice in a disk utility): nothing is read meanwhile.
    ASSERT_TRUE(service.setSmartEnabled(standby().name, false));
    EXPECT_TRUE(heard(*source));
    EXPECT_FALSE(source->rediscover());
    EXPECT_EQ(source->read(1), std::nullopt);
    ASSERT_TRUE(service.setSmartEnabled(standby().name, true));
    EXPECT_TRUE(heard(*source));
    EXPECT_TRUE(source->rediscover());
    EXPECT_NEAR(source->read(1).value_or(0), 32.0, 1e-9);

    // Unplugged: it keeps its place and reads nothing; back again, it reads again at once.
    ASSERT_TRUE(service.removeDrive(evo().name));
    EXPECT_TRUE(heard(*source));
    EXPECT_FALSE(source->rediscover());
    EXPECT_EQ(source->read(0), std::nullopt);
    EXPECT_NEAR(source->read(1).value_or(0), 32.0, 1e-9);
    ASSERT_TRUE(service.addDrive(evo()));
    EXPECT_TRUE(heard(*source));
    EXPECT_TRUE(source->rediscover()) << "its key must be looked for again";
    ASSERT_EQ(source->offered().size(), 2u);
    EXPECT_NEAR(source->read(0).value_or(0), 37.0, 1e-9);

    // The service stops: nothing it said holds; the drives are listed again once it is back.
    service.stop();
    EXPECT_TRUE(heard(*source));
    EXPECT_EQ(source->read(0), std::nullopt);
    EXPECT_FALSE(source->rediscover());
    EXPECT_EQ(source->read(1), std::nullopt);
}

TEST_F(UDisksBusTest, TheProviderLooksAgainWhenTheSourceHeardOfANewDrive) {
    UDisksStandIn service(bus, "[" + json(evo()) + "]");
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";
    auto opened = open();
    ASSERT_TRUE(opened);
    UDisksSource& source = *opened;
    std::vector<std::unique_ptr<SensorSource>> sources;
    sources.push_back(std::move(opened));
    SourcesProvider provider(std::move(sources));
    provider.setWatched(true);
    const auto before = provider.offered().size();

    ASSERT_TRUE(service.addDrive(standby()));
    source.bus().sync();
    EXPECT_FALSE(provider.refresh(false)) << "not heard of before the sample looks";
    provider.read({});  // each sample looks at the devices before its reads
    EXPECT_TRUE(provider.refresh(false));
    EXPECT_EQ(provider.offered().size(), before + 1);
    EXPECT_FALSE(provider.refresh(false));
}

TEST_F(UDisksBusTest, NoBusIsNoSourceAndNoServiceIsASourceThatWaitsForIt) {
    auto waiting = open();
    ASSERT_TRUE(waiting) << "the service may start later";
    EXPECT_TRUE(waiting->offered().empty());
    EXPECT_FALSE(bus.hasOwner(UDisksStandIn::name)) << "the bus must not start it for us";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/kestrune-bus", 1);
    EXPECT_FALSE(open());
}

// At login the tray may start before the disk service: its drives join within two samples of the
// service taking its name (in samples, not seconds: nothing here waits for time), and go when it goes.
TEST_F(UDisksBusTest, AServiceThatStartsLaterIsFollowedItsDrivesJoinAndGoWithIt) {
    auto opened = open();
    ASSERT_TRUE(opened);
    UDisksSource& source = *opened;
    std::vector<std::unique_ptr<SensorSource>> sources;
    sources.push_back(std::move(opened));
    SourcesProvider provider(std::move(sources));
    provider.setWatched(true);
    Sampler sampler(provider);
    auto names = [&] {
        std::string out;
        for (const Sensor& sensor : sampler.sample().sensors)
            out += sensor.name + " " + std::to_string(int(sensor.value)) + "; ";
        return out;
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(names(), "") << i;  // 10 s without the service

    UDisksStandIn service(bus, "[" + json(evo()) + ", " + json(standby()) + "]");
    ASSERT_TRUE(service.running()) << "python3-dbusmock is missing";
    source.bus().sync();  // what the bus sent has arrived, as it has long before a sample 2 s on
    std::vector<std::string> samples = {names(), names()};
    EXPECT_EQ(samples.back(), "Samsung SSD 870 EVO 1TB 37; WDC WD40EFRX-68N32N0 32; ");

    service.stop();
    source.bus().sync();
    names();
    EXPECT_EQ(names(), "") << "the drives go with the service";
    UDisksStandIn again(bus, "[" + json(evo()) + "]");
    ASSERT_TRUE(again.running());
    source.bus().sync();
    samples = {names(), names()};
    EXPECT_EQ(samples.back(), "Samsung SSD 870 EVO 1TB 37; ") << "and come back with it";
}

// Debian's own daemon, where this machine lets it start on a private bus (it needs no polkit to
// answer GetManagedObjects). Inside a container it sees no drive with SMART; what is checked is that
// the source speaks its interface: it lists, hears the service go, and reads nothing afterwards.
TEST_F(UDisksBusTest, SpeaksToTheRealService) {
    const char* daemon = "/usr/libexec/udisks2/udisksd";
    if (!fs::exists(daemon)) GTEST_SKIP() << "udisks2 is not installed";
    const pid_t pid = test::spawnChild({daemon, "--no-sigint"}, nullptr, true);
    if (pid <= 0 || !bus.waitForName(UDisksStandIn::name)) {
        test::stopChild(pid);
        GTEST_SKIP() << "udisksd cannot start on a private bus here";
    }
    auto source = open();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->bus().drives().has_value());
    for (const OfferedSensor& sensor : source->offered()) EXPECT_EQ(sensor.group, SensorGroup::storage);
    EXPECT_FALSE(heard(*source));

    test::stopChild(pid);
    bus.waitForName(UDisksStandIn::name, false);
    EXPECT_TRUE(heard(*source));
    EXPECT_FALSE(source->bus().serviceRunning());
}

}  // namespace
}  // namespace kestrune
