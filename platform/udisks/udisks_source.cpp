#include "platform/udisks/udisks_source.h"

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

// What the service reads above absolute zero is kelvin; below a kelvin is nothing read.
constexpr double celsiusZero = 273.15;

// "drives/Samsung_SSD_870_EVO_1TB_S6PTNX0T123456" of the object path: the service makes it from the
// drive's vendor, model and serial, so it survives restarts and renumbering.
std::string driveName(const std::string& object) {
    const auto slash = object.rfind('/');
    return slash == std::string::npos ? object : object.substr(slash + 1);
}

}  // namespace

std::unique_ptr<UDisksSource> UDisksSource::open(HwmonShows hwmon) {
    auto bus = UDisksBus::connect();
    if (!bus) return nullptr;
    return std::make_unique<UDisksSource>(std::move(bus), std::move(hwmon));
}

UDisksSource::UDisksSource(std::unique_ptr<UDisksBus> bus, HwmonShows hwmon)
    : bus_(std::move(bus)), hwmon_(std::move(hwmon)) {
    rediscover();
}

std::optional<OfferedSensor> UDisksSource::offer(const UDisksDrive& drive, const HwmonDrives& hwmon) {
    if (!drive.hasSmart || !drive.smartSupported || !drive.smartEnabled || shownByHwmon(drive, hwmon))
        return std::nullopt;
    OfferedSensor sensor;
    sensor.id = "udisks@" + driveName(drive.object) + "/temp";
    sensor.kind = OfferedSensor::Kind::temperature;
    sensor.group = SensorGroup::storage;
    sensor.name = drive.model.empty() ? "Drive" : drive.model;
    sensor.driver = "udisks";
    sensor.device = driveName(drive.object);
    return sensor;
}

std::optional<double> UDisksSource::read(std::size_t sensor) {
    const UDisksDrive& drive = drives_[sensor];
    if (!bus_->serviceRunning() || !present_[sensor] || !drive.smartEnabled) return std::nullopt;
    const double kelvin = drive.temperatureKelvin;
    if (!(kelvin >= 1)) return std::nullopt;
    return kelvin - celsiusZero;
}

void UDisksSource::lookAtDevices() {
    if (bus_->drain(drives_)) changed_ = true;
}

bool UDisksSource::changed() {
    return std::exchange(changed_, false);
}

std::optional<std::int64_t> UDisksSource::readAt(std::size_t sensor) const {
    const std::uint64_t at = drives_[sensor].smartUpdated;
    if (at == 0) return std::nullopt;
    return static_cast<std::int64_t>(at);
}

bool UDisksSource::rediscover() {
    auto drives = bus_->serviceRunning() ? bus_->drives() : std::nullopt;
    if (!drives) {
        // The service does not answer: what it said last no longer holds.
        std::fill(present_.begin(), present_.end(), false);
        return false;
    }
    const HwmonDrives hwmon = hwmon_ ? hwmon_() : HwmonDrives{};
    std::vector<bool> present(offered_.size(), false);
    bool joined = false;
    for (UDisksDrive& drive : *drives) {
        auto sensor = offer(drive, hwmon);
        if (!sensor) continue;
        auto known = std::find_if(offered_.begin(), offered_.end(),
                                  [&](const OfferedSensor& o) { return o.id == sensor->id; });
        const auto place = static_cast<std::size_t>(known - offered_.begin());
        if (known == offered_.end()) {
            // A second drive of the same model is told apart by a number, as chips of one driver are.
            const auto same = std::count_if(drives_.begin(), drives_.end(),
                                            [&](const UDisksDrive& d) { return d.model == drive.model; });
            if (same > 0) sensor->name += " " + std::to_string(same + 1);
            sensor->unit = offered_.size();
            offered_.push_back(std::move(*sensor));
            drives_.push_back(std::move(drive));
            present.push_back(true);
            joined = true;
        } else {
            // A drive that comes back reads again at once: its key must be served and looked for again.
            joined = joined || !present_[place];
            drives_[place] = std::move(drive);
            present[place] = true;
        }
    }
    present_ = std::move(present);
    return joined;
}

}  // namespace kestrune
