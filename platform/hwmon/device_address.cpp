#include "platform/hwmon/device_address.h"

#include <filesystem>
#include <regex>

#include "platform/files/file_reader.h"

namespace kestrune {

namespace fs = std::filesystem;

namespace {

// Runs of anything but letters, digits and a few marks as one '_', none at either end: a name a drive
// pads with spaces reads the same in a settings list, a series name and a label.
std::string tidy(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          c == '.' || c == '-' || c == ':';
        if (kept) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// A SCSI device's serial from its unit serial number page (page 0x80: four bytes of header, then the
// serial in ASCII).
std::string vpdSerial(const fs::path& device) {
    auto page = files::readFile(device / "vpd_pg80");
    if (!page || page->size() <= 4) return {};
    return tidy(page->substr(4));
}

// Runs of white space as one space, none at either end: drives pad their model to its field's width.
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string driveModel(const std::string& hwmonPath, const std::string& chipName) {
    if (chipName != "drivetemp" && chipName != "nvme") return {};
    const fs::path device = fs::path(hwmonPath) / "device";
    if (auto model = files::readText(device / "model"); model && !collapsed(*model).empty())
        return collapsed(*model);
    for (const auto& controller : files::listFolder(device / "nvme")) {
        if (auto model = files::readText(device / "nvme" / controller / "model");
            model && !collapsed(*model).empty())
            return collapsed(*model);
    }
    return {};
}

std::string stableDeviceAddress(const std::string& hwmonPath) {
    const fs::path link = fs::path(hwmonPath) / "device";
    std::error_code error;
    if (!fs::is_symlink(link, error)) return {};
    const fs::path device = fs::canonical(link, error);
    if (error) {
        // The link's own last step is all there is to go on (a tree laid out by hand).
        return fs::read_symlink(link, error).filename().string();
    }
    const std::string name = device.filename().string();
    // An NVMe controller is numbered by the kernel in the order it found them; the PCI function it
    // sits on is the drive's place in the machine.
    static const std::regex nvmeController("nvme[0-9]+");
    if (std::regex_match(name, nvmeController) && device.parent_path().filename() == "nvme")
        return device.parent_path().parent_path().filename().string();
    // A SCSI device (a SATA drive through drivetemp, a USB one): its address names the host adapter
    // and the order of probing; its world-wide name or serial names the drive.
    if (fs::exists(device / "scsi_level", error)) {
        if (auto wwid = files::readText(device / "wwid"); wwid && !tidy(*wwid).empty()) return tidy(*wwid);
        if (auto serial = vpdSerial(device); !serial.empty()) return serial;
    }
    return name;
}

}  // namespace kestrune
