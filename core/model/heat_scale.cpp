/*
 * Holds the colour thresholds for each summary and moves the user's pairs to and from the
 * settings. A scale starts from the band defaults, and read() overrides only the summaries whose
 * stored text parses and passes refusal(). write() applies the same check, so both sides accept
 * the same pairs. Warm and hot are degrees Celsius throughout.
 */
#include "core/model/heat_scale.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kestrune {

HeatScale::HeatScale() {
    for (std::size_t i = 0; i < SummaryInfo::count; ++i)
        summaries[i] = thresholds(SummaryInfo::all()[i].band);
}

Thresholds HeatScale::of(SensorGroup group) const {
    switch (group) {
        case SensorGroup::cpu:
            return of(&Summaries::cpu);
        case SensorGroup::gpu:
            return of(&Summaries::gpu);
        case SensorGroup::storage:
            return of(&Summaries::ssd);
        case SensorGroup::battery:
            return of(&Summaries::battery);
        default:
            return thresholds(heatBand(group));
    }
}

// The first threshold comes from the band's default, not the current value, so raising warm again
// restores it. For a storage band (45, 60, 70), warm 40 and hot 55 give 40, 40, 55 and leave no
// mild range.
void HeatScale::set(SummaryField summary, double warm, double hot) {
    const std::size_t i = SummaryInfo::indexOf(summary);
    summaries[i] = {std::min(thresholds(SummaryInfo::all()[i].band).first, warm), warm, hot};
}

std::optional<std::string> HeatScale::refusal(double warm, double hot, TemperatureUnit unit,
                                              const Wording& wording) {
    // Written so that a value that is not a number is out of range too.
    auto inRange = [](double v) { return v >= lowest && v <= highest; };
    // The comparison is in Celsius whatever `unit` is; the unit only changes how the bounds are
    // worded.
    if (!inRange(warm) || !inRange(hot))
        return filled(wording(KESTRUNE_TEXT("kestrune::core", "From %1 to %2")),
                      {temperatureText(lowest, unit, 0), temperatureText(highest, unit, 0)});
    // Equal values are refused as well, since the warm range would be empty.
    if (!(warm < hot)) return wording(KESTRUNE_TEXT("kestrune::core", "Warm must be under hot"));
    return std::nullopt;
}

namespace StoredHeatScale {
namespace {

// The whole text must be a number: "70x" or an empty string gives none. from_chars also accepts
// "nan" and "inf", which the range check in refusal() then turns away.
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
    for (const SummaryInfo& info : SummaryInfo::all()) {
        const std::optional<std::string> stored = defaults.string(info.heatKey);
        if (!stored || stored->size() > 64) continue;
        const auto comma = stored->find(',');
        if (comma == std::string::npos) continue;
        const auto warm = number(std::string_view(*stored).substr(0, comma));
        const auto hot = number(std::string_view(*stored).substr(comma + 1));
        // A summary skipped here keeps the defaults from the constructor.
        if (!warm || !hot || HeatScale::refusal(*warm, *hot, TemperatureUnit::celsius)) continue;
        scale.set(info.value, *warm, *hot);
    }
    return scale;
}

bool write(UserDefaults& defaults, SummaryField summary, double warm, double hot) {
    if (HeatScale::refusal(warm, hot, TemperatureUnit::celsius)) return false;
    char text[64];
    // After the range check each value takes at most 18 characters, so the pair fits this buffer
    // and the 64 characters read() allows.
    std::snprintf(text, sizeof text, "%.17g,%.17g", warm, hot);  // reads back as the same values
    defaults.setString(SummaryInfo::of(summary).heatKey, text);
    return true;
}

std::vector<const char*> keys() {
    std::vector<const char*> out;
    for (const SummaryInfo& info : SummaryInfo::all()) out.push_back(info.heatKey);
    return out;
}

}  // namespace StoredHeatScale
}  // namespace kestrune
