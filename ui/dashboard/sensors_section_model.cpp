/*
 * Turns sensors, fans, pins, limits and the unit into finished texts and rows, keeping nothing
 * between calls. make() first counts the live and hidden sensors for the count line and the
 * toggle, then goes through the groups in their fixed order and scans the whole sensor list for
 * each, so rows keep the list's order. Fans become a separate card after that. Labels are built
 * first because the tooltips start with them, alert text included.
 */
#include "ui/dashboard/sensors_section_model.h"

#include <algorithm>
#include <optional>

#include "core/model/fmt.h"
#include "core/sampling/sensor_store.h"
#include "platform/ui/translations.h"

namespace kestrune {

namespace {

// ", read 40 min ago" for a value its device gave before the sample.
std::string age(const Sensor& sensor, std::optional<Date> now) {
    // No age is told without both a reading time and a sample time, nor for a sleeping sensor,
    // whose row shows no value.
    if (!sensor.readAt || !now || sensor.asleep) return {};
    // A reading stamped later than the sample gives a negative difference, which readAge() answers
    // with an empty text.
    const std::string text = SensorsSectionModel::readAge(now->unixSeconds() - double(*sensor.readAt));
    return text.empty() ? text : ", " + text;
}

}  // namespace

// Picks the largest fitting unit and rounds down: 2400 s is under 3600, and 2400 / 60 gives "read
// 40 min ago".
std::string SensorsSectionModel::readAge(double seconds) {
    // Within one sampling interval a value is as fresh as any other reading.
    if (!(seconds >= 2)) return {};
    // The negated test above also turns away NaN, which must not reach this cast.
    const auto whole = static_cast<long long>(seconds);
    if (whole < 60)
        return filled(translated("kestrune::SensorsSection", "read %1 s ago"), {std::to_string(whole)});
    if (whole < 3600)
        return filled(translated("kestrune::SensorsSection", "read %1 min ago"),
                      {std::to_string(whole / 60)});
    // Hours run up to 47, so the days below start at 172800 / 86400 = 2 and their plural text
    // always fits.
    if (whole < 48 * 3600)
        return filled(translated("kestrune::SensorsSection", "read %1 h ago"),
                      {std::to_string(whole / 3600)});
    return filled(translated("kestrune::SensorsSection", "read %1 days ago"),
                  {std::to_string(whole / 86400)});
}

SensorsSectionModel SensorsSectionModel::make(const std::vector<Sensor>& sensors,
                                              const std::vector<std::string>& pinned, bool showHidden,
                                              TemperatureUnit unit, std::optional<Date> now,
                                              const SensorLimits& limits, const HeatScale& heat,
                                              const std::vector<Fan>& fans) {
    SensorsSectionModel model;
    // Every row words the same few texts (its group's, "%1 sensor", "asleep"): each is looked up once.
    const RememberingWording words(windowWording());
    const std::string keyPattern = translated("kestrune::SensorsSection", "key %1");
    std::size_t live = 0;
    for (const Sensor& sensor : sensors) {
        model.hiddenCount += sensor.hidden ? 1 : 0;
        live += sensor.live() ? 1 : 0;
    }
    // An empty list reads as not sampled yet, while a list with no live sensor gives a count of 0.
    model.countLine = sensors.empty()
                          ? translated("kestrune::SensorsSection", "Reading sensors")
                          : filled(translated("kestrune::SensorsSection",
                                              "%1 live sensors. Tick to plot on the chart (up to %2)."),
                                   {std::to_string(live), std::to_string(SensorStore::pinLimit)});
    // With nothing hidden the text stays empty. One and many are separate whole sentences, so each
    // can be translated on its own.
    if (model.hiddenCount > 0) {
        const std::string count = std::to_string(model.hiddenCount);
        if (model.hiddenCount == 1)
            model.hiddenToggle =
                showHidden ? filled(translated("kestrune::SensorsSection", "Hide %1 hidden sensor"), {count})
                           : filled(translated("kestrune::SensorsSection", "Show %1 hidden sensor"), {count});
        else
            model.hiddenToggle =
                showHidden
                    ? filled(translated("kestrune::SensorsSection", "Hide %1 hidden sensors"), {count})
                    : filled(translated("kestrune::SensorsSection", "Show %1 hidden sensors"), {count});
    }
    for (SensorGroup group : SensorGroup::allCases()) {
        Group card{group, group.title(words), {}, {}};
        std::optional<double> hottest;
        std::size_t counted = 0;
        for (const Sensor& sensor : sensors) {
            // Hidden sensors pass only with showHidden. A group whose sensors are all hidden
            // otherwise ends without rows and is skipped below.
            if (sensor.group != group || (sensor.hidden && !showHidden)) continue;
            if (sensor.live()) {
                // Only live sensors count towards the summary: 45.0, 58.3 and 51.2 leave a maximum
                // of 58.3 and a count of 3, worded "3, max 58.3 °C".
                hottest = hottest ? std::max(*hottest, sensor.value) : sensor.value;
                ++counted;
            }
            bool isPinned = std::find(pinned.begin(), pinned.end(), sensor.key) != pinned.end();
            std::string label = sensor.label(words);
            // Sensor and fan limits share one map. A sensor takes only an upper limit here, and
            // the fans below take only those marked `below`.
            if (auto limit = limits.find(sensor.key); limit != limits.end() && !limit->second.below)
                label += " \u00B7 " + filled(translated("kestrune::SensorsSection", "alert at %1"),
                                             {temperatureText(limit->second.value, unit, 0)});
            // A sleeping sensor has no value to show, and saying so is not a failure to read.
            std::optional<double> value = sensor.asleep ? std::nullopt : std::optional(sensor.value);
            // The tooltip builds on the label, so a renamed sensor with a limit reads "Hot core ·
            // alert at 70 °C (Core 0), key Tp01". The visible value has no unit; the spoken one at
            // the end has.
            card.rows.push_back(
                {sensor.key, label, sensor.asleep ? words(asleepText) : temperatureNumber(value, unit),
                 Palette::heat(value, heat.of(group)), isPinned, sensor.hidden,
                 label + (sensor.userName.empty() ? "" : " (" + sensor.driverLabel(words) + ")") + ", " +
                     filled(keyPattern, {sensor.key}) +
                     (sensor.hidden ? ", " + translated("kestrune::SensorsSection", "hidden") : "") +
                     (sensor.asleep ? ", " + words(asleepText) : "") + age(sensor, now),
                 sensor.asleep ? words(asleepText) : temperatureText(value, unit)});
        }
        // Keeps the promise that a listed group has at least one row.
        if (card.rows.empty()) continue;
        // hottest is set exactly when counted is above 0, so the other branch has no maximum to
        // word.
        if (hottest)
            card.summary = filled(translated("kestrune::SensorsSection", "%1, max %2"),
                                  {std::to_string(counted), temperatureText(hottest, unit)});
        else
            card.summary =
                groupAsleep(sensors, group)
                    ? words(asleepText)
                    : filled(translated("kestrune::SensorsSection", "%1 shown"), {std::to_string(counted)});
        model.groups.push_back(std::move(card));
    }
    if (!fans.empty()) {
        // The group here does not make this an airflow card: the fans go into model.fans, apart
        // from the groups, and a real airflow group keeps its own card.
        Group card{SensorGroup::airflow,
                   translated("kestrune::SensorsSection", "Fans"),
                   std::to_string(fans.size()),
                   {},
                   true};
        for (const Fan& fan : fans) {
            std::string label = fan.label(words);
            // A fan may have an empty key. It then takes no limit, and the tooltip leaves the key
            // out.
            if (auto limit = limits.find(fan.key);
                !fan.key.empty() && limit != limits.end() && limit->second.below)
                label += " \u00B7 " + filled(translated("kestrune::SensorsSection", "alert below %1 rpm"),
                                             {wholeText(truncatedWhole(limit->second.value))});
            // This text already carries its unit, so the same string serves as the shown and the
            // spoken value.
            const std::string value = fan.shareOnly ? fanPercentText(fan) + "%"
                                                    : filled(translated("kestrune::SensorsSection", "%1 rpm"),
                                                             {wholeText(truncatedWhole(fan.rpm))});
            std::string tooltip = label + (fan.userName.empty() ? "" : " (" + fan.driverLabel(words) + ")");
            if (!fan.key.empty()) tooltip += ", " + filled(keyPattern, {fan.key});
            // Fan rows have no heat colour and are never pinned or hidden.
            card.rows.push_back({fan.key, label, value, Palette::idle, false, false, tooltip, value});
        }
        // Left unset without fans, which makes the section remove their card.
        model.fans = std::move(card);
    }
    return model;
}

}  // namespace kestrune
