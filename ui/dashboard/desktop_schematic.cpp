/*
 * Turns the current snapshot, the sensor list and the fans into a plain value that a view can
 * draw. One pass over the sensors collects the drives, the hottest memory reading and whether a
 * GPU sensor exists; the boxes are built from that afterwards. Drives and fans are then cut to the
 * places the geometry offers, with a text for the rest. Nothing is kept between calls.
 */
#include "ui/dashboard/desktop_schematic.h"

#include <algorithm>
#include <cmath>

#include "core/model/fmt.h"
#include "platform/ui/translations.h"

namespace kestrune {

namespace {

namespace G = DesktopGeometry;

// The slots hold `capacity` items; with more, the last slot says how many are left out.
std::size_t shownOf(std::size_t count, std::size_t capacity) {
    // With four slots, four drives all show, but five show three, because the fourth slot is given
    // up to the "+2" text. The capacity must be at least 1, or the subtraction wraps around.
    return count <= capacity ? count : capacity - 1;
}

// "+2 drives": `pattern` holds the number.
std::string moreText(std::size_t count, std::size_t shown, const char* pattern) {
    if (count == shown) return {};
    return filled(translated("kestrune::SchematicView", pattern), {std::to_string(count - shown)});
}

PartBox driveBox(const Sensor& sensor, TemperatureUnit unit, const HeatScale& heat) {
    // A sleeping drive returns early with the asleep text, no share and the idle colour, so its
    // value is never looked at.
    if (sensor.asleep)
        return {
            sensor.label(windowWording()), windowWording()(asleepText), "", std::nullopt, Palette::idle, 18};
    const std::optional<double> celsius =
        std::isfinite(sensor.value) ? std::optional<double>(sensor.value) : std::nullopt;
    PartBox box = PartBox::ssd(celsius, unit, heat.of(SensorGroup::storage));
    box.title = sensor.label(windowWording());
    return box;
}

}  // namespace

DesktopSchematic DesktopSchematic::make(const Snapshot& current, const std::vector<Sensor>& sensors,
                                        const std::vector<Fan>& fans, const std::string& chip,
                                        std::optional<double> cpuPeak, std::optional<double> gpuPeak,
                                        TemperatureUnit unit, const HeatScale& heat) {
    DesktopSchematic s;
    s.cpu = PartBox::chipSide("CPU", current.cpu, cpuPeak, unit, false, heat.of(&Summaries::cpu));
    s.chipCaption = chip;

    std::vector<const Sensor*> drives;
    std::optional<double> memory;
    bool hasGpu = false;
    // Hidden sensors are skipped before the switch, so a machine whose GPU sensors are all hidden
    // gets no GPU card.
    for (const Sensor& sensor : sensors) {
        if (sensor.hidden) continue;
        switch (sensor.group) {
            case SensorGroup::storage:
                drives.push_back(&sensor);
                break;
            case SensorGroup::memory:
                // The first usable reading seeds the maximum: 41 and then 47 gives 47. With no
                // live, finite reading it stays empty and no memory box is made.
                if (sensor.live() && std::isfinite(sensor.value))
                    memory = std::max(memory.value_or(sensor.value), sensor.value);
                break;
            case SensorGroup::gpu:
                hasGpu = true;
                break;
            default:
                break;
        }
    }
    if (hasGpu)
        s.gpu = PartBox::chipSide("GPU", current.gpu, gpuPeak, unit, groupAsleep(sensors, SensorGroup::gpu),
                                  heat.of(&Summaries::gpu));
    if (memory) {
        PartBox box = PartBox::ssd(memory, unit, heat.of(SensorGroup::memory));
        box.title = SensorGroup(SensorGroup::memory).title(windowWording());
        s.memory = box;
    }

    const std::size_t shownDrives = shownOf(drives.size(), G::driveSlots.size());
    for (std::size_t i = 0; i < shownDrives; ++i) s.drives.push_back(driveBox(*drives[i], unit, heat));
    s.moreDrives =
        moreText(drives.size(), shownDrives, QT_TRANSLATE_NOOP("kestrune::SchematicView", "+%1 drives"));

    const std::size_t shownFans = shownOf(fans.size(), G::fanPlaces);
    // The ring gets the whole list and an index, not one fan, because it looks the fan up itself.
    for (std::size_t i = 0; i < shownFans; ++i) s.fans.push_back(FanRing::make(fans, i));
    s.moreFans = moreText(fans.size(), shownFans, QT_TRANSLATE_NOOP("kestrune::SchematicView", "+%1 fans"));
    return s;
}

}  // namespace kestrune
