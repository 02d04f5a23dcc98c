#pragma once
// The schematic of a desktop (tower, small form factor, mini PC, all-in-one, server), drawn top-down in
// the laptop schematic's visual language: the board with the CPU socket and the memory, the GPU card,
// the drive bay and the chassis fans as rings. Only what the machine has is drawn: no battery, no
// trackpad, and no GPU card or memory without a sensor for them. Pure; the schematic view draws it at
// the positions of DesktopGeometry on the same 900 x 600 canvas.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/heat_scale.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/smc/fan.h"
#include "ui/dashboard/fan_ring.h"
#include "ui/dashboard/part_box.h"
#include "ui/dashboard/schematic_geometry.h"

namespace kestrune {

namespace DesktopGeometry {
inline constexpr CanvasPoint rearCaption{450, 14};
inline constexpr CanvasRect chassis{10, 32, 880, 530};
inline constexpr CanvasPoint frontCaption{450, 578};

inline constexpr CanvasRect board{30, 52, 540, 366};
inline constexpr CanvasPoint boardLabel{146, 68};  // centre of a 200-wide box, text at its leading edge
inline constexpr CanvasRect socket{60, 88, 200, 176};
inline constexpr CanvasRect cpuBox{70, 98, 180, 156};
inline constexpr CanvasPoint chipCaption{160, 281};
inline constexpr CanvasRect memoryBox{290, 88, 96, 176};
inline constexpr CanvasRect gpuCard{60, 300, 480, 104};

inline constexpr CanvasRect driveBay{590, 52, 280, 366};
inline constexpr CanvasPoint driveLabel{706, 68};
// Four slots; a fifth drive turns the last slot into "+N".
inline constexpr std::array<CanvasRect, 4> driveSlots{{
    {602, 84, 256, 72},
    {602, 166, 256, 72},
    {602, 248, 256, 72},
    {602, 330, 256, 72},
}};

// The fans stand in a row along the front, centred: six places 142 apart.
inline constexpr double fanSide = 116;
inline constexpr std::size_t fanPlaces = 6;
inline constexpr double fanRowY = 490;
constexpr CanvasPoint fanCenter(std::size_t index, std::size_t count) {
    return {450 + (static_cast<double>(index) - (static_cast<double>(count) - 1) / 2) * 142, fanRowY};
}
}  // namespace DesktopGeometry

struct DesktopSchematic {
    PartBox cpu;
    std::optional<PartBox> memory;  // the hottest memory reading, where there is a sensor
    std::optional<PartBox> gpu;     // none without a GPU sensor
    std::vector<PartBox> drives;    // one per storage sensor shown, at most the slots hold
    std::string moreDrives;         // "+2 drives" in the last slot when there are more; else empty
    std::vector<FanRing> fans;      // one per listed fan, at most the row holds
    std::string moreFans;           // "+3 fans" in the last ring's place when there are more
    std::string chipCaption;        // the processor's name under the socket

    // `sensors` is the store's whole list (hidden ones are left out, sleeping ones say so).
    static DesktopSchematic make(const Snapshot& current, const std::vector<Sensor>& sensors,
                                 const std::vector<Fan>& fans, const std::string& chip,
                                 std::optional<double> cpuPeak, std::optional<double> gpuPeak,
                                 TemperatureUnit unit = TemperatureUnit::celsius, const HeatScale& heat = {});

    friend bool operator==(const DesktopSchematic&, const DesktopSchematic&) = default;
};

}  // namespace kestrune
