/*
 * Turns a folder of plain files, laid out like the sysfs hwmon tree, into a sensor source and a
 * printable summary. The HwmonFixture constructor scans the tree once and fixes the chips, their
 * handles and the offer; values are then read from the files again on each call. A sensor index
 * leads through offer_.places to a chip and a handle, and the handle indexes that chip's row in
 * files_, so chips and files_ must stay in step. MachineCopy gives tests a tree they may change,
 * and describe flattens a provider's sample to text that two runs can compare.
 */
#include "platform/hwmon/hwmon_fixture.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <regex>

#include "platform/battery/battery_source.h"
#include "platform/files/file_reader.h"
#include "platform/hwmon/device_address.h"
#include "platform/hwmon/libsensors_reader.h"

namespace kestrune::test {

namespace fs = std::filesystem;

fs::path hwmonMachine(const std::string& name) {
    return fs::path(KESTRUNE_TEST_DATA) / "hwmon" / name;
}

std::string testName(std::string machine) {
    // GoogleTest allows only letters, digits and underscores in parameter names, so "intel-laptop"
    // has to become "intel_laptop".
    std::replace(machine.begin(), machine.end(), '-', '_');
    return machine;
}

MachineCopy::MachineCopy(const std::string& name) {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("kestrune-hwmon-" + std::to_string(random()));
    // Links are copied as links, because the constructor below reads the text of each "device"
    // link, and its target need not exist inside the copy.
    fs::copy(hwmonMachine(name), path_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

MachineCopy::~MachineCopy() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    fs::remove_all(path_, ignored);
}

namespace {

int hwmonNumber(const fs::path& folder) {
    std::string name = folder.filename().string();
    // Comparing numbers rather than text puts hwmon10 after hwmon9. A folder without the prefix
    // gets -1 and sorts first.
    return name.rfind("hwmon", 0) == 0 ? std::atoi(name.c_str() + 5) : -1;
}

}  // namespace

HwmonFixture::HwmonFixture(const fs::path& machine) : machine_(machine) {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(machine / "hwmon")) folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return hwmonNumber(a) < hwmonNumber(b); });

    static const std::regex attribute("(temp|fan|power)([0-9]+)_(input|min|max|average|label)");
    const double degrees = 1e3;
    for (const auto& folder : folders) {
        HwmonChip chip;
        chip.name = files::readText((folder / "name").string()).value_or("");
        chip.path = folder.string();
        if (fs::is_symlink(folder / "device")) chip.device = fs::read_symlink(folder / "device").string();
        chip.address = stableDeviceAddress(chip.path);
        chip.model = driveModel(chip.path, chip.name);

        // libsensors lists fans, then temperatures, then power, each by channel number.
        std::map<std::pair<int, int>, HwmonChip::Feature> features;
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::smatch m;
            std::string file = entry.path().filename().string();
            if (!std::regex_match(file, m, attribute)) continue;
            auto kind = m[1] == "temp"  ? HwmonChip::Kind::temperature
                        : m[1] == "fan" ? HwmonChip::Kind::fan
                                        : HwmonChip::Kind::power;
            int order = kind == HwmonChip::Kind::fan ? 0 : kind == HwmonChip::Kind::temperature ? 1 : 2;
            // The first attribute seen creates the feature, whichever file the directory lists
            // first. Fan 2 has key {0, 2} and so precedes temperature 1 with {1, 1}.
            auto& f = features[{order, std::stoi(m[2])}];
            f.kind = kind;
            f.name = std::string(m[1]) + std::string(m[2]);
            if (m[3] == "label") {
                f.label = files::readText(entry.path().string()).value_or("");
                continue;
            }
            // The handle is the position the file is about to take, so it must be computed before
            // the push. Labels have already left the loop and use up no handle.
            int handle = static_cast<int>(files.size());
            files.push_back(file);
            if (m[3] == "max" && kind == HwmonChip::Kind::temperature) {
                // A temperature's maximum is read once, here, and kept in degrees: 80000 becomes
                // 80.0. Fan bounds are stored as handles instead.
                if (auto raw = files::readInteger(entry.path().string()))
                    f.limit = static_cast<double>(*raw) / degrees;
            }
            if (m[3] == "min" && kind == HwmonChip::Kind::fan) f.min = handle;
            if (m[3] == "max" && kind == HwmonChip::Kind::fan) f.max = handle;
            // An input replaces an average seen earlier, and an average never replaces an input,
            // so the result does not depend on directory order.
            if (m[3] == "input" || (m[3] == "average" && kind == HwmonChip::Kind::power && !f.input))
                f.input = handle;
        }
        for (auto& [order, f] : features) {
            if (!f.input) continue;
            if (f.label.empty()) f.label = f.name;
            chip.features.push_back(f);
        }
        // Skipping happens before either push, which keeps chips and files_ aligned.
        if (chip.features.empty()) continue;
        chip.deviceTree = LibsensorsReader::deviceTreeChannels(chip.path);
        chips.push_back(std::move(chip));
        files_.push_back(std::move(files));
    }
    offer_ = HwmonOffer::of(chips);
}

std::optional<double> HwmonFixture::read(std::size_t sensor) {
    const auto& place = offer_.places[sensor];
    const std::string& file = attribute(place.chip, place.handle);
    auto raw = files::readInteger(chips[place.chip].path + "/" + file);
    if (!raw) return std::nullopt;
    // 54000 in a temp file gives 54 degrees, 12500000 in a power file gives 12.5 watts, and fan
    // speeds pass unscaled.
    double scale = file.rfind("temp", 0) == 0 ? 1e3 : file.rfind("power", 0) == 0 ? 1e6 : 1;
    return static_cast<double>(*raw) / scale;
}

HwmonKeyTable HwmonFixture::table() const {
    return HwmonKeyTable::from(chips, PowerSupplyReader((machine_ / "power_supply").string()).hasBattery());
}

std::unique_ptr<SourcesProvider> HwmonFixture::provider(const fs::path& machine) {
    std::vector<std::unique_ptr<SensorSource>> sources;
    sources.push_back(std::make_unique<HwmonFixture>(machine));
    sources.push_back(
        std::make_unique<BatterySource>(PowerSupplyReader((machine / "power_supply").string())));
    return std::make_unique<SourcesProvider>(std::move(sources));
}

std::string describe(SourcesProvider& provider) {
    // Indexed by the numeric value of the sensor's kind, so the order must follow that enum.
    static const char* const kinds[] = {"temperature", "fan", "fan minimum", "fan maximum", "system power"};
    const SourceSample sample = provider.read({});
    std::string out;
    for (std::size_t i = 0; i < sample.sensors->size(); ++i) {
        const OfferedSensor& sensor = (*sample.sensors)[i];
        const SensorReading& reading = sample.readings[i];
        out += sensor.id + " " + kinds[static_cast<int>(sensor.kind)] + " \"" + sensor.name + "\" " +
               std::string(sensor.group.rawValue()) + " ";
        if (reading.asleep) {
            out += "asleep";
        } else if (!reading.value) {
            out += "-";
        } else {
            char value[32];
            std::snprintf(value, sizeof value, "%.3f", *reading.value);
            out += value;
        }
        out += "\n";
    }
    return out;
}

}  // namespace kestrune::test
