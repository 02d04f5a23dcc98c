/*
 * Decides when a machine sample or a connection reading deserves an alert, and reads the stored
 * choices that govern this. sample() runs four checks over one sample, and reading() handles the
 * offline and slow rules; their counters live in the object between calls. Apart from the thermal
 * rule, a rule needs a run of bad results and then stays quiet until things have calmed, so a
 * value hovering at a threshold is told once. The static inPlay() tests touch none of that state,
 * so the sampling queue can run them on copied limits and thresholds.
 */
#include "core/alerts/alert_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/model/fmt.h"
#include "core/model/palette.h"
#include "core/model/wording.h"

namespace kestrune {

const std::array<AlertKindInfo, AlertKindInfo::count>& AlertKindInfo::all() {
    static const std::array<AlertKindInfo, count> kinds{{
        {AlertKind::hot, &AlertOptions::hot, "notifyHot",
         KESTRUNE_TEXT("kestrune::core", "When a part runs hot"), "device"},
        {AlertKind::thermal, &AlertOptions::thermal, "notifyThermal",
         KESTRUNE_TEXT("kestrune::core", "When the machine slows down to cool itself"), "device"},
        {AlertKind::fan, &AlertOptions::fan, "notifyFans",
         KESTRUNE_TEXT("kestrune::core", "When a fan stops while the CPU is warm"), "device"},
        {AlertKind::connection, &AlertOptions::connection, "notifyConnection",
         KESTRUNE_TEXT("kestrune::core", "When the connection drops and comes back"), "network"},
        {AlertKind::sensor, &AlertOptions::sensor, "notifySensors",
         KESTRUNE_TEXT("kestrune::core", "When a sensor passes the limit you set"), "device"},
    }};
    return kinds;
}

// A kind without a row falls back to the first row, the hot one, so a new kind needs its row in
// all() or it would follow the wrong switch.
const AlertKindInfo& AlertKindInfo::of(AlertKind kind) {
    for (const auto& info : all())
        if (info.kind == kind) return info;
    return all().front();
}

bool AlertOptions::allows(AlertKind kind) const {
    return enabled && this->*AlertKindInfo::of(kind).enabled;
}

AlertOptions AlertOptions::read(UserDefaults& defaults) {
    auto on = [&defaults](const char* key) {
        // Compares with the exact text "false", so a missing setting, "0" or "False" all leave the
        // switch on.
        return defaults.string(key) != std::optional<std::string>("false");
    };
    AlertOptions options;
    options.enabled = on(enabledKey);
    for (const auto& info : AlertKindInfo::all()) options.*info.enabled = on(info.key);
    options.unit = TemperatureUnits::fromStored(defaults.string(TemperatureUnits::key));
    options.slowAboveMs = slowAboveFromStored(defaults.string(slowAboveKey));
    options.heat = StoredHeatScale::read(defaults);
    return options;
}

// The whole text must be one number in range: "250" gives 250, while "250ms", " 250", "0",
// "10001", an empty text and a number too large for int all give none.
std::optional<int> AlertOptions::slowAboveFromStored(const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    int ms = 0;
    const char* end = stored->data() + stored->size();
    const auto [at, error] = std::from_chars(stored->data(), end, ms);
    if (error != std::errc() || at != end || ms < 1 || ms > slowAboveLimit) return std::nullopt;
    return ms;
}

// Must list the same settings read() uses; one left out here could change without the options
// being read again.
std::vector<const char*> AlertOptions::keys() {
    std::vector<const char*> keys{enabledKey, TemperatureUnits::key, slowAboveKey};
    for (const auto& info : AlertKindInfo::all()) keys.push_back(info.key);
    for (const char* key : StoredHeatScale::keys()) keys.push_back(key);
    return keys;
}

namespace {

// What one sample says of the sensor a limit is on: its live reading and name, if it has one.
struct LimitedReading {
    // Empty when the sensor is not live, the fan reports only a share, or nothing in the sample
    // has the key.
    std::optional<double> value;
    std::string label;
    bool fan = false;
};

// Looks among the sensors first, then the fans, and takes the first match. Without a match the
// label is empty too, and fan stays false.
LimitedReading limitedReading(const std::string& key, const std::vector<Sensor>& sensors,
                              const std::vector<Fan>& fans) {
    for (const Sensor& sensor : sensors)
        if (sensor.key == key)
            return {sensor.live() ? std::optional<double>(sensor.value) : std::nullopt, sensor.label(),
                    false};
    for (const Fan& fan : fans)
        // A fan known only by its share of the maximum has no speed to hold against a limit in rpm.
        if (fan.key == key)
            return {fan.shareOnly ? std::nullopt : std::optional<double>(fan.rpm), fan.label(), true};
    return {};
}

// A fan's speed that is not a number turns nothing either, so it is under any limit.
bool pastLimit(const SensorLimit& limit, double value) {
    // The limit itself counts as past only for an upper limit: with 80 °C, 80.0 is past; with 1000
    // rpm, 1000 is not but 999 is.
    return limit.below ? !(value >= limit.value) : value >= limit.value;
}

// Leaves a gap between past and calm so that small swings re-arm nothing. An 80 °C limit is calm
// from 75 down, a 1000 rpm limit from about 1100 up; values in between are neither.
bool calmUnder(const SensorLimit& limit, double value) {
    return limit.below ? value >= limit.value * AlertRules::fanLimitRearmShare
                       : value <= limit.value - AlertRules::limitRearmMargin;
}

bool due(const std::optional<MonotonicTime>& last, MonotonicTime now) {
    return !last || now - *last >= AlertRules::minimumInterval;
}

// The thermal state's phrase, as the status dot shows it.
const char* thermalPhrase(ThermalState state) {
    // Any state but critical gets the second phrase, so this is meant for throttling states only.
    return state == ThermalState::critical ? "Critical, heavy throttling" : "Hot, performance reduced";
}

}  // namespace

// Gives the two largest units: 252 s is "4 min 12 s", and 7505 s is "2 h 5 min" with the seconds
// dropped. A negative duration, as after a wall clock set back, reads "0 s".
std::string AlertRules::durationText(std::chrono::seconds duration) {
    const long long total = std::max<long long>(0, duration.count());
    const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    if (minutes > 0) return std::to_string(minutes) + " min " + std::to_string(seconds) + " s";
    return std::to_string(seconds) + " s";
}

// Call once per sample: every call moves the run counters on by one. The order of the checks is
// the order of the alerts returned.
std::vector<Alert> AlertRules::sample(const Snapshot& snapshot, ThermalState thermalState,
                                      const std::vector<Fan>& fans, const std::vector<Sensor>& sensors,
                                      MonotonicTime now) {
    std::vector<Alert> out;
    checkSummaries(snapshot, now, out);
    checkThermal(thermalState, snapshot, now, out);
    checkFans(fans, snapshot.cpu, now, out);
    checkLimits(sensors, fans, now, out);
    return out;
}

// Builds a new map and swaps it in, so a limit no longer in the list loses its state and starts
// afresh if it is set again later.
void AlertRules::setLimits(const SensorLimits& limits) {
    std::map<std::string, LimitWatch> watches;
    for (const auto& [key, limit] : limits) {
        if (!limit.usable()) continue;
        auto it = limits_.find(key);
        // An equal limit takes its whole watch along, including the run, the armed flag and the
        // time of the last alert; otherwise saving unchanged settings could repeat an alert.
        watches.emplace(key,
                        it != limits_.end() && it->second.limit == limit ? it->second : LimitWatch{limit});
    }
    limits_ = std::move(watches);
}

SensorLimits AlertRules::limits() const {
    SensorLimits out;
    for (const auto& [key, watch] : limits_) out.emplace(key, watch.limit);
    return out;
}

// Matches checkLimits() in direction, upper limits for sensors and lower ones for fans, but
// ignores runs and arming. It may therefore say yes where no alert follows; it must not say no to
// a sample that would lengthen a run.
bool AlertRules::inPlay(const SensorLimits& limits, const std::vector<Sensor>& sensors,
                        const std::vector<Fan>& fans) {
    if (limits.empty()) return false;
    for (const Sensor& sensor : sensors) {
        if (!sensor.live()) continue;
        auto it = limits.find(sensor.key);
        if (it != limits.end() && !it->second.below && pastLimit(it->second, sensor.value)) return true;
    }
    for (const Fan& fan : fans) {
        if (fan.shareOnly || fan.key.empty()) continue;
        auto it = limits.find(fan.key);
        if (it != limits.end() && it->second.below && pastLimit(it->second, fan.rpm)) return true;
    }
    return false;
}

void AlertRules::checkLimits(const std::vector<Sensor>& sensors, const std::vector<Fan>& fans,
                             MonotonicTime now, std::vector<Alert>& out) {
    for (auto& [key, w] : limits_) {
        const LimitedReading r = limitedReading(key, sensors, fans);
        // A limit holds in its own direction only: a temperature's above, a fan's below.
        const std::optional<double> value = r.fan == w.limit.below ? r.value : std::nullopt;
        // Example with an 80 °C limit: 81, 82 and 80 raise an alert on the third sample. A single
        // 79, or a sample without a value, sets the run back to zero.
        if (value && pastLimit(w.limit, *value)) {
            ++w.pastRun;
            w.calmSince.reset();
        } else {
            w.pastRun = 0;
            // A sensor hidden, asleep or gone is no evidence either way.
            if (value && calmUnder(w.limit, *value)) {
                // The calm period starts at the first calm sample and must be unbroken; one value
                // in the gap or one missing value starts the 60 s again.
                if (!w.calmSince) w.calmSince = now;
                if (now - *w.calmSince >= rearmAfter) w.armed = true;
            } else {
                w.calmSince.reset();
            }
        }
        // A full run means this sample had a value, so *value below is set. The switch is tested
        // before the watch is disarmed, so a silenced alert is not used up. The run keeps growing
        // while the value stays past the limit, so an armed watch held back only by the interval
        // raises on the first sample after it ends.
        if (w.pastRun < limitSamples || !w.armed || !due(w.lastAlert, now) || !allows(AlertKind::sensor))
            continue;
        w.armed = false;
        w.lastAlert = now;
        const TemperatureUnit unit = options_.unit;
        const std::string body =
            w.limit.below ? r.label + " is at " + wholeText(truncatedWhole(*value)) + " rpm, below your " +
                                wholeText(truncatedWhole(w.limit.value)) + " rpm."
                          : r.label + " is at " + temperatureText(value, unit, 0) + ", above your " +
                                temperatureText(w.limit.value, unit, 0) + ".";
        out.push_back({AlertKind::sensor, "sensor." + key,
                       r.label + (w.limit.below ? " below your limit" : " above your limit"), body, false});
    }
}

// Must stay at least as wide as checkSummaries(), checkThermal() and checkFans(): a sample it
// passes over may arrive late, and the alert with it.
bool AlertRules::inPlay(const Snapshot& snapshot, ThermalState thermalState, const std::vector<Fan>& fans,
                        const HeatScale& heat) {
    if (thermalState == ThermalState::serious || thermalState == ThermalState::critical) return true;
    for (const SummaryInfo& f : SummaryInfo::all()) {
        const std::optional<double> value = snapshot.*f.value;
        if (value && *value >= heat.hot(f.value)) return true;
    }
    // Fans matter only with a known CPU average at warm or above, the same condition under which
    // checkFans() counts a run.
    if (!(snapshot.cpu && *snapshot.cpu >= heat.warm(&Summaries::cpu))) return false;
    return std::any_of(fans.begin(), fans.end(), [](const Fan& fan) {
        return !(fan.rpm > 0) || (fan.minRPM > 0 && fan.rpm < fan.minRPM * fanMinimumShare);
    });
}

void AlertRules::checkSummaries(const Snapshot& snapshot, MonotonicTime now, std::vector<Alert>& out) {
    // The index ties each row of SummaryInfo::all() to its watch, so both must keep the same
    // order.
    for (std::size_t i = 0; i < SummaryInfo::count; ++i) {
        const SummaryInfo& f = SummaryInfo::all()[i];
        SummaryWatch& s = summaries_[i];
        const std::optional<double> value = snapshot.*f.value;
        const Thresholds t = options_.heat.of(f.value);
        // Here third is where hot starts and second where warm starts. With 70 and 90, a reading
        // of 80 ends the hot run but also restarts the cooling period; only 60 s below 70 re-arms.
        if (value && *value >= t.third) {
            ++s.hotRun;
            s.belowWarmSince.reset();
        } else {
            s.hotRun = 0;
            // Only a reading under warm counts towards re-arming; a missing one is no evidence of cooling.
            if (value && *value < t.second) {
                if (!s.belowWarmSince) s.belowWarmSince = now;
                if (now - *s.belowWarmSince >= rearmAfter) s.armed = true;
            } else {
                s.belowWarmSince.reset();
            }
        }
        if (s.hotRun < hotSamples || !s.armed || !due(s.lastAlert, now) || !allows(AlertKind::hot)) continue;
        s.armed = false;
        s.lastAlert = now;
        const TemperatureUnit unit = options_.unit;
        out.push_back({AlertKind::hot, std::string("hot.") + f.name, std::string(f.label) + " is running hot",
                       std::string(f.label) + " at " + temperatureText(value, unit) + ", hot from " +
                           temperatureText(t.third, unit, 0) + ".",
                       false});
    }
}

// Raises on the first throttling sample, with no run and no ten-minute interval; the worst state
// already told is what prevents repeats.
void AlertRules::checkThermal(ThermalState state, const Snapshot& snapshot, MonotonicTime now,
                              std::vector<Alert>& out) {
    const bool throttling = state == ThermalState::serious || state == ThermalState::critical;
    if (!throttling) {
        if (!thermalCalmSince_) thermalCalmSince_ = now;
        // A dip shorter than 60 s keeps the state told, so serious, a brief nominal and serious
        // again make one alert.
        if (now - *thermalCalmSince_ >= rearmAfter) thermalAlerted_ = ThermalState::nominal;
        return;
    }
    thermalCalmSince_.reset();
    // Serious is told once; critical once more, even right after serious.
    if (static_cast<int>(state) <= static_cast<int>(thermalAlerted_) || !allows(AlertKind::thermal)) return;
    // Set only when an alert goes out. After critical, a fall to serious is silent, because
    // serious ranks lower in the enum's order.
    thermalAlerted_ = state;
    std::string body = "The system is slowing the machine down to cool it";
    if (snapshot.cpuHotspot)
        body += " (CPU hotspot " + temperatureText(snapshot.cpuHotspot, options_.unit) + ")";
    out.push_back(
        {AlertKind::thermal, "thermal", thermalPhrase(state), body + ".", state == ThermalState::critical});
}

// Keeps state by fan id and rebuilds the map from this sample's list. One sample at a normal speed
// re-arms a fan, whatever the CPU temperature; the ten-minute interval then limits repeats.
void AlertRules::checkFans(const std::vector<Fan>& fans, std::optional<double> cpu, MonotonicTime now,
                           std::vector<Alert>& out) {
    const bool cpuWarm = cpu && *cpu >= options_.heat.warm(&Summaries::cpu);
    std::map<int, FanState> seen;
    for (const Fan& fan : fans) {
        FanState s = fans_.count(fan.id) ? fans_[fan.id] : FanState{};
        const bool stopped = !(fan.rpm > 0);  // a speed that is not a number turns nothing either
        // With a minimum of 1200 rpm, a fan is slow below 1080. A fan reporting no minimum can
        // only count as stopped.
        const bool slow = !stopped && fan.minRPM > 0 && fan.rpm < fan.minRPM * fanMinimumShare;
        if (!stopped && !slow) s.armed = true;
        // A CPU below warm, or without a reading, clears the run but does not re-arm: a fan that
        // stays stopped is not told again when the CPU warms up.
        s.stoppedRun = (stopped || slow) && cpuWarm ? s.stoppedRun + 1 : 0;
        if (s.stoppedRun >= fanSamples && s.armed && due(s.lastAlert, now) && allows(AlertKind::fan)) {
            s.armed = false;
            s.lastAlert = now;
            const std::string cpuText = temperatureText(cpu, options_.unit);
            const std::string speed = wholeText(truncatedWhole(fan.rpm));
            std::string body = stopped ? fan.label() + " stopped while the CPU is at " + cpuText + "."
                                       : fan.label() + " turns at " + speed + " rpm, under its minimum of " +
                                             wholeText(truncatedWhole(fan.minRPM)) +
                                             " rpm, while the CPU is at " + cpuText + ".";
            out.push_back({AlertKind::fan, "fan." + std::to_string(fan.id),
                           fan.label() + (stopped ? " stopped" : " too slow"), body, true});
        }
        seen[fan.id] = s;
    }
    fans_ = std::move(seen);  // a fan gone from the list starts afresh if it comes back
}

// The speed check comes first because offline readings return early, yet must still break a run of
// slow ones.
std::vector<Alert> AlertRules::reading(const ConnectionReading& reading) {
    std::vector<Alert> out;
    checkSlow(reading, out);
    if (reading.quality() == ConnectionQuality::offline) {
        // Only the first offline reading sets the start. Offline at 100 s and 130 s, then a reply
        // at 352.8 s, gives "Offline" on the second reading and "Back online after 4 min 12 s".
        if (offlineRun_++ == 0) offlineSince_ = reading.date;
        if (offlineRun_ >= offlineReadings && !offlineTold_ && allows(AlertKind::connection)) {
            offlineTold_ = true;
            std::string body =
                "No reply from the test server on " + std::to_string(offlineRun_) + " checks in a row";
            if (reading.link != LinkName::offline) body += " over " + reading.link;
            out.push_back({AlertKind::connection, "connection", "Offline", body + ".", false});
        }
        return out;
    }
    // Good news follows only an outage that was told; a single missed reading passes in silence.
    if (offlineTold_ && offlineSince_ && allows(AlertKind::connection)) {
        const auto away = std::chrono::seconds(static_cast<long long>(
            std::floor(reading.date.secondsSinceReferenceDate - offlineSince_->secondsSinceReferenceDate)));
        out.push_back({AlertKind::connection, "connection", "Back online after " + durationText(away),
                       reading.link + ", " + reading.quality().label() + " " +
                           std::to_string(reading.score()) + " (" + reading.detail() + ").",
                       false});
    }
    // Cleared even when the alert was switched off, so an old outage is not announced later.
    offlineTold_ = false;
    offlineRun_ = 0;
    offlineSince_.reset();
    return out;
}

void AlertRules::checkSlow(const ConnectionReading& reading, std::vector<Alert>& out) {
    const std::optional<int> limit = options_.slowAboveMs;
    const std::optional<double> median = reading.stats.medianMs;
    if (!limit) {
        // Without a limit everything is reset, so one set later needs three slow readings of its
        // own. Changing one limit for another keeps the counters.
        slowRun_ = calmRun_ = 0;
        slowArmed_ = true;
        return;
    }
    // An offline reading says nothing of speed: it breaks a run of slow ones and re-arms nothing.
    if (median && *median > *limit) {
        ++slowRun_;
        calmRun_ = 0;
    } else {
        slowRun_ = 0;
        // A median at the limit counts as calm, while a reading without one sets both runs to
        // zero.
        calmRun_ = median ? calmRun_ + 1 : 0;
        if (calmRun_ >= slowCalmReadings) slowArmed_ = true;
    }
    // No minimum interval applies here: two calm readings and then three slow ones raise it again.
    if (slowRun_ < slowReadings || !slowArmed_ || !allows(AlertKind::connection)) return;
    slowArmed_ = false;
    std::string body = "Median latency " + wholeText(roundedWhole(*median)) + " ms on " +
                       std::to_string(slowRun_) + " checks in a row";
    if (reading.link != LinkName::offline) body += " over " + reading.link;
    // Has its own condition, so it does not replace the notification about an outage.
    out.push_back({AlertKind::connection, "connection.slow", "Slow connection",
                   body + ", above your " + std::to_string(*limit) + " ms.", false});
}

}  // namespace kestrune
