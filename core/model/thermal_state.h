#pragma once
// How hard the operating system is working to keep the machine cool. A value outside the four named
// ones is one a later system may add; surfaces show it as unknown.
namespace kestrune {

enum class ThermalState { nominal, fair, serious, critical };

}  // namespace kestrune
