#pragma once
// Where every element of the schematic sits on its logical 900 x 600 canvas (origin top-left, y down,
// the rear of the machine at the top). The drawing is scaled as a whole; these numbers never change.
#include <array>

namespace kestrune {

struct CanvasRect {
    double x, y, w, h;
    constexpr double centerX() const { return x + w * 0.5; }
    constexpr double centerY() const { return y + h * 0.5; }
};

struct CanvasPoint {
    double x, y;
};

namespace SchematicGeometry {
inline constexpr double width = 900;
inline constexpr double height = 600;

// Chassis layer.
inline constexpr CanvasPoint rearCaption{450, 14};
inline constexpr CanvasRect chassis{10, 32, 880, 530};
inline constexpr CanvasRect rearBar{60, 42, 780, 8};
inline constexpr std::array<CanvasRect, 2> linkBars{{{225, 155, 135, 10}, {540, 155, 135, 10}}};
inline constexpr double fanSide = 168;
inline constexpr std::array<CanvasPoint, 2> fanCenters{{{140, 170}, {760, 170}}};
inline constexpr std::array<CanvasRect, 2> sideBars{{{22, 320, 16, 210}, {862, 320, 16, 210}}};
inline constexpr CanvasPoint frontCaption{450, 578};

// Board layer.
inline constexpr CanvasRect board{235, 64, 430, 226};
inline constexpr CanvasPoint boardLabel{350, 74};  // centre of a 200-wide box, text at its leading edge
inline constexpr std::array<CanvasRect, 2> ssdBoxes{{{258, 112, 84, 100}, {558, 112, 84, 100}}};
inline constexpr CanvasRect chipPackage{356, 96, 188, 140};
inline constexpr CanvasRect cpuBox{364, 104, 84, 124};
inline constexpr CanvasRect gpuBox{452, 104, 84, 124};
inline constexpr CanvasPoint chipCaption{450, 262};

// Battery layer.
inline constexpr std::array<CanvasRect, 6> batteryCells{{
    {52, 318, 224, 100},
    {52, 428, 224, 100},
    {288, 318, 324, 100},
    {288, 428, 324, 100},
    {624, 318, 224, 100},
    {624, 428, 224, 100},
}};
inline constexpr CanvasRect trackpad{318, 338, 264, 170};
inline constexpr CanvasPoint batteryText{450, 424};  // centre of a 264 x 160 frame
}  // namespace SchematicGeometry

}  // namespace kestrune
