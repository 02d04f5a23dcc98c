#include "core/model/heat_scale.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kestrune {

void HeatScale::set(HeatBand band, double warm, double hot) {
    Thresholds& t = bands[static_cast<std::size_t>(band)];
    t = {std::min(thresholds(band).first, warm), warm, hot};
}

std::optional<std::string> HeatScale::refusal(double warm, double hot, TemperatureUnit unit) {
    // Written so that a value that is not a number is out of range too.
    auto inRange = [](double v) { return v >= lowest && v <= highest; };
    if (!inRange(warm) || !inRange(hot))
        return "From " + temperatureText(lowest, unit, 0) + " to " + temperatureText(highest, unit, 0);
    if (!(warm < hot)) return "Warm must be under hot";
    return std::nullopt;
}

const std::array<HeatBandInfo, 3>& HeatBandInfo::all() {
    static const std::array<HeatBandInfo, 3> bands{{
        {HeatBand::standard, "CPU and GPU", "heatCpuGpu"},
        {HeatBand::storage, "SSD", "heatSsd"},
        {HeatBand::battery, "Battery", "heatBattery"},
    }};
    return bands;
}

namespace StoredHeatScale {
namespace {

std::optional<double> number(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

}  // namespace

HeatScale read(UserDefaults& defaults) {
    HeatScale scale;
    for (const HeatBandInfo& info : HeatBandInfo::all()) {
        const std::optional<std::string> stored = defaults.string(info.key);
        if (!stored || stored->size() > 64) continue;
        const auto comma = stored->find(',');
        if (comma == std::string::npos) continue;
        const auto warm = number(std::string_view(*stored).substr(0, comma));
        const auto hot = number(std::string_view(*stored).substr(comma + 1));
        if (!warm || !hot || HeatScale::refusal(*warm, *hot, TemperatureUnit::celsius)) continue;
        scale.set(info.band, *warm, *hot);
    }
    return scale;
}

bool write(UserDefaults& defaults, HeatBand band, double warm, double hot) {
    if (HeatScale::refusal(warm, hot, TemperatureUnit::celsius)) return false;
    for (const HeatBandInfo& info : HeatBandInfo::all()) {
        if (info.band != band) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.17g,%.17g", warm, hot);  // reads back as the same values
        defaults.setString(info.key, text);
        return true;
    }
    return false;
}

std::vector<const char*> keys() {
    std::vector<const char*> out;
    for (const HeatBandInfo& info : HeatBandInfo::all()) out.push_back(info.key);
    return out;
}

}  // namespace StoredHeatScale
}  // namespace kestrune
