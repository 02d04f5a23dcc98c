/*
 * Works out which block devices and serials the kernel's drive sensors already cover, so that a
 * drive reported by the disk service can be checked against them. hwmonDrives gathers plain
 * records from sysfs with links resolved to real paths, drivesOfChips pairs them by path without
 * touching a file, and shownByHwmon tests one drive against the result. A file or link that cannot
 * be read becomes an empty string, which never counts as a match.
 */
#include "platform/udisks/hwmon_drives.h"

#include <algorithm>
#include <fstream>

namespace kestrune {

namespace fs = std::filesystem;

namespace {

bool isDriveChip(const std::string& name) {
    return name == "drivetemp" || name == "nvme";
}

// Whether `path` lies under the folder `parent` (a whole path component, so "0:0:0:1" is not under
// "0:0:0:10" nor the other way round).
bool under(const std::string& path, const std::string& parent) {
    return !parent.empty() && path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 &&
           path[parent.size()] == '/';
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    const auto end = line.find_last_not_of(" \t\r\n");
    const auto begin = line.find_first_not_of(" \t");
    return end == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

std::string resolved(const fs::path& link) {
    std::error_code error;
    fs::path path = fs::canonical(link, error);
    return error ? std::string() : path.string();
}

}  // namespace

HwmonDrives drivesOfChips(const std::vector<SysfsDriveChip>& chips, const std::vector<SysfsBlock>& blocks) {
    HwmonDrives out;
    for (const SysfsDriveChip& chip : chips) {
        if (!isDriveChip(chip.name)) continue;
        for (const SysfsBlock& block : blocks) {
            // A partition's resolved path lies below its disk's, so "sda1" is collected along with
            // "sda".
            if (!under(block.device, chip.device)) continue;
            out.blockDevices.insert(block.name);
            if (!block.serial.empty()) out.serials.insert(block.serial);
        }
    }
    return out;
}

bool shownByHwmon(const UDisksDrive& drive, const HwmonDrives& hwmon) {
    if (!drive.serial.empty() && hwmon.serials.count(drive.serial)) return true;
    return std::any_of(drive.blockDevices.begin(), drive.blockDevices.end(),
                       [&](const std::string& device) { return hwmon.blockDevices.count(device) != 0; });
}

HwmonDrives hwmonDrives(const fs::path& sysRoot) {
    std::error_code error;
    std::vector<SysfsDriveChip> chips;
    // Given an error code, a folder that cannot be opened makes an empty loop instead of throwing.
    for (const auto& entry : fs::directory_iterator(sysRoot / "class/hwmon", error)) {
        std::string name = firstLine(entry.path() / "name");
        if (isDriveChip(name)) chips.push_back({std::move(name), resolved(entry.path() / "device")});
    }
    // Without a drive chip nothing can match, so the walk over the block devices is spared.
    if (chips.empty()) return {};
    std::vector<SysfsBlock> blocks;
    for (const auto& entry : fs::directory_iterator(sysRoot / "class/block", error)) {
        const fs::path block = entry.path();
        blocks.push_back({block.filename().string(), resolved(block), firstLine(block / "device/serial")});
    }
    return drivesOfChips(chips, blocks);
}

}  // namespace kestrune
