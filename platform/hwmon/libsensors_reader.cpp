#include "platform/hwmon/libsensors_reader.h"

#include <sensors/error.h>
#include <sensors/sensors.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/files/device_power.h"
#include "platform/files/file_reader.h"
#include "platform/hwmon/device_address.h"
#include "platform/hwmon/hwmon_offer.h"
#include "platform/sources/deadline_source.h"

namespace kestrune {

namespace {

std::atomic<bool> alive{false};

// The program writes no log; a configuration that does not parse shows as a fallback, not as text
// on the terminal.
void quietParseError(const char*, int) {}
void quietParseErrorWithFile(const char*, const char*, int) {}

bool initialise(const std::string& configFile) {
    sensors_parse_error = quietParseError;
    sensors_parse_error_wfn = quietParseErrorWithFile;
    if (configFile.empty() && sensors_init(nullptr) == 0) return true;
    // The caller's file, or no configuration at all when the system's does not parse.
    std::FILE* file = std::fopen(configFile.empty() ? "/dev/null" : configFile.c_str(), "r");
    if (!file) return false;
    int result = sensors_init(file);
    std::fclose(file);
    return result == 0;
}

std::optional<int> readable(const sensors_chip_name* name, const sensors_feature* feature,
                            sensors_subfeature_type type) {
    const sensors_subfeature* sub = sensors_get_subfeature(name, feature, type);
    if (!sub || !(sub->flags & SENSORS_MODE_R)) return std::nullopt;
    return sub->number;
}

std::optional<std::string> deviceLink(const std::string& hwmonPath) {
    char target[4096];
    ssize_t size = ::readlink((hwmonPath + "/device").c_str(), target, sizeof target - 1);
    if (size < 0) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(size));
}

}  // namespace

std::unique_ptr<LibsensorsReader> LibsensorsReader::open(const std::string& configFile) {
    if (alive.exchange(true)) return nullptr;
    if (!initialise(configFile)) {
        alive = false;
        return nullptr;
    }
    std::unique_ptr<LibsensorsReader> reader(new LibsensorsReader());
    reader->configFile_ = configFile;
    std::vector<HwmonChip> chips;
    std::vector<const sensors_chip_name*> names;
    reader->discover(chips, names);
    // Kept in the order their keys are numbered in, so that a chip that joins later goes at the end.
    for (std::size_t c : HwmonOffer::stableOrder(chips)) {
        reader->chips_.push_back(std::move(chips[c]));
        reader->names_.push_back(names[c]);
    }
    return reader;
}

LibsensorsReader::~LibsensorsReader() {
    sensors_cleanup();
    alive = false;
}

void LibsensorsReader::discover(std::vector<HwmonChip>& chips,
                                std::vector<const sensors_chip_name*>& names) const {
    int chipIndex = 0;
    while (const sensors_chip_name* name = sensors_get_detected_chips(nullptr, &chipIndex)) {
        HwmonChip chip;
        chip.name = name->prefix ? name->prefix : "";
        chip.path = name->path ? name->path : "";
        chip.device = deviceLink(chip.path).value_or("");
        chip.address = stableDeviceAddress(chip.path);
        chip.model = driveModel(chip.path, chip.name);
        chip.runtimePower = !chip.device.empty() && device_power::managed(chip.path + "/device");
        int featureIndex = 0;
        while (const sensors_feature* feature = sensors_get_features(name, &featureIndex)) {
            HwmonChip::Feature f;
            f.name = feature->name ? feature->name : "";
            switch (feature->type) {
                case SENSORS_FEATURE_TEMP:
                    f.kind = HwmonChip::Kind::temperature;
                    f.input = readable(name, feature, SENSORS_SUBFEATURE_TEMP_INPUT);
                    // A limit is one more file that would wake a sleeping device, and it only matters
                    // for board inputs, whose chips never sleep.
                    if (auto max = readable(name, feature, SENSORS_SUBFEATURE_TEMP_MAX);
                        max && !chip.runtimePower) {
                        double limit = 0;
                        if (sensors_get_value(name, *max, &limit) >= 0) f.limit = limit;
                    }
                    break;
                case SENSORS_FEATURE_FAN:
                    f.kind = HwmonChip::Kind::fan;
                    f.input = readable(name, feature, SENSORS_SUBFEATURE_FAN_INPUT);
                    f.min = readable(name, feature, SENSORS_SUBFEATURE_FAN_MIN);
                    f.max = readable(name, feature, SENSORS_SUBFEATURE_FAN_MAX);
                    break;
                case SENSORS_FEATURE_POWER:
                    f.kind = HwmonChip::Kind::power;
                    f.input = readable(name, feature, SENSORS_SUBFEATURE_POWER_INPUT);
                    if (!f.input) f.input = readable(name, feature, SENSORS_SUBFEATURE_POWER_AVERAGE);
                    break;
                default:
                    continue;
            }
            if (!f.input) continue;
            // The label belongs to the caller and is freed here.
            if (char* label = sensors_get_label(name, feature)) {
                f.label = label;
                std::free(label);
            } else {
                f.label = f.name;
            }
            chip.features.push_back(std::move(f));
        }
        if (chip.features.empty()) continue;
        chip.deviceTree = deviceTreeChannels(chip.path);
        chips.push_back(std::move(chip));
        names.push_back(name);
    }
}

bool LibsensorsReader::stillThere(std::size_t chip) {
    const sensors_chip_name* name = names_[chip];
    const std::string path = name && name->path ? name->path : "";
    // The device link tells chips apart in one system call; only a chip without a device (a virtual
    // one, as the ACPI thermal zone) is told by its name.
    auto same = [&] {
        if (path.empty()) return false;
        const std::string device = deviceLink(path).value_or("");
        if (device != chips_[chip].device) return false;
        return !device.empty() || files::readText(path + "/name") == chips_[chip].name;
    };
    if (same()) return true;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    // A chip that stays gone is looked for again every few seconds, not at every read.
    if (DeadlineSource::stuckReaders() > 0 || (lastRelisting_ >= 0 && now - lastRelisting_ < 5000))
        return false;
    lastRelisting_ = now;
    relist(false);
    return names_[chip] != nullptr;
}

bool LibsensorsReader::rediscover() {
    const std::size_t known = chips_.size();
    relist(true);
    return chips_.size() > known;
}

void LibsensorsReader::relist(bool adoptNewcomers) {
    sensors_cleanup();
    std::vector<HwmonChip> now;
    std::vector<const sensors_chip_name*> names;
    if (initialise(configFile_)) discover(now, names);
    ++relistings_;
    // Each chip by its name and device; two chips alike in both keep their order.
    std::vector<bool> taken(now.size(), false);
    for (std::size_t c = 0; c < chips_.size(); ++c) {
        names_[c] = nullptr;
        for (std::size_t n = 0; n < now.size(); ++n) {
            if (taken[n] || now[n].name != chips_[c].name || now[n].device != chips_[c].device) continue;
            // The same channels, or the handles would read other values.
            if (now[n].features != chips_[c].features) continue;
            taken[n] = true;
            names_[c] = names[n];
            break;
        }
    }
    if (!adoptNewcomers) return;
    // A chip that went keeps its place (and its keys, which read nothing while it is gone); one never
    // seen before joins after the others.
    std::vector<HwmonChip> newcomers;
    std::vector<const sensors_chip_name*> newcomerNames;
    for (std::size_t n = 0; n < now.size(); ++n) {
        if (taken[n]) continue;
        newcomers.push_back(std::move(now[n]));
        newcomerNames.push_back(names[n]);
    }
    for (std::size_t c : HwmonOffer::stableOrder(newcomers)) {
        chips_.push_back(std::move(newcomers[c]));
        names_.push_back(newcomerNames[c]);
    }
}

bool LibsensorsReader::asleep(std::size_t chip) const {
    if (chip >= names_.size() || !chips_[chip].runtimePower || !names_[chip] || !names_[chip]->path)
        return false;
    return device_power::asleep(std::string(names_[chip]->path) + "/device");
}

std::optional<double> LibsensorsReader::read(std::size_t chip, int handle) {
    if (chip >= names_.size() || !stillThere(chip)) return std::nullopt;
    double value = 0;
    if (sensors_get_value(names_[chip], handle, &value) < 0) return std::nullopt;
    return value;
}

std::vector<HwmonChip::DeviceTreeChannel> LibsensorsReader::deviceTreeChannels(const std::string& hwmonPath) {
    struct Prefix {
        std::string_view node;
        HwmonChip::Kind kind;
    };
    constexpr Prefix prefixes[] = {{"temperature-", HwmonChip::Kind::temperature},
                                   {"fan-", HwmonChip::Kind::fan},
                                   {"power-", HwmonChip::Kind::power}};
    const std::string ofNode = hwmonPath + "/device/of_node/";
    std::vector<HwmonChip::DeviceTreeChannel> channels;
    for (const auto& node : files::listFolder(ofNode)) {
        for (const auto& prefix : prefixes) {
            if (!node.starts_with(prefix.node)) continue;
            auto key = files::readText(ofNode + node + "/apple,key-id");
            if (key) {
                auto label = files::readText(ofNode + node + "/label");
                channels.push_back({prefix.kind, label.value_or(""), *key});
            }
            break;
        }
    }
    return channels;
}

}  // namespace kestrune
