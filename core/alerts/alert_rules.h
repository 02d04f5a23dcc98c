#pragma once
// When to tell the user something: a pure state machine fed with each applied sample (with the
// monotonic time it arrived at) and each connection reading (which carries its own date), returning
// the alerts to show. No clock of its own and no I/O, so every timing rule is tested with a manual clock.
//
// - A summary (CPU average and hotspot, GPU, SSD, battery) in its band's hot range (the user's, see
//   AlertOptions::heat) for 3 samples in a row; re-armed once it has stayed under the band's warm
//   threshold for 60 s; at most once per summary in 10 minutes.
// - The thermal state reaching serious, or critical; re-armed after 60 s below serious.
// - A fan at 0 rpm, or under 90 % of its minimum, for 3 samples in a row while the CPU average is
//   warm or hot; re-armed once it turns again; at most once per fan in 10 minutes.
// - A sensor the user set a limit on at or above it (a fan: under it) for 3 samples in a row; re-armed
//   once it has stayed 5 °C under (a fan: 10 % over) for 60 s; at most once per sensor in 10 minutes.
// - The median latency above the user's limit (none by default) on 3 readings in a row; re-armed after
//   2 readings at or under it.
// - Two offline readings in a row, then the first reading with a reply ("Back online after ...", timed
//   from the first offline reading by the readings' own dates).
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/alert.h"
#include "core/alerts/sensor_limit.h"
#include "core/connection/connection_reading.h"
#include "core/model/sensor.h"
#include "core/model/snapshot.h"
#include "core/model/thermal_state.h"
#include "core/ports/clock.h"
#include "core/smc/fan.h"

namespace kestrune {

class AlertRules {
public:
    static constexpr int hotSamples = 3;
    static constexpr int fanSamples = 3;
    static constexpr int offlineReadings = 2;
    static constexpr int slowReadings = 3;
    static constexpr int slowCalmReadings = 2;
    static constexpr std::chrono::seconds rearmAfter{60};
    static constexpr std::chrono::minutes minimumInterval{10};
    static constexpr double fanMinimumShare = 0.9;
    static constexpr int limitSamples = 3;
    static constexpr double limitRearmMargin = 5;      // degrees Celsius under a temperature's limit
    static constexpr double fanLimitRearmShare = 1.1;  // of a fan's limit

    explicit AlertRules(AlertOptions options = {}) : options_(options) {}

    // Takes effect from the next sample or reading. A kind switched off keeps its state and raises
    // nothing; switched on again while its condition holds, it raises at the next chance.
    void setOptions(const AlertOptions& options) { options_ = options; }
    const AlertOptions& options() const { return options_; }

    // The user's limits; unusable ones are left out. A sensor whose limit is new or changed starts
    // afresh: the user asked to be told against this value, so what was told against the old one
    // neither counts towards it nor holds it back. An unchanged limit keeps its state.
    void setLimits(const SensorLimits& limits);
    SensorLimits limits() const;

    // `sensors` are the sample's sensors with their names, hidden ones marked: only a live one's
    // reading counts for its limit.
    std::vector<Alert> sample(const Snapshot& snapshot, ThermalState thermalState,
                              const std::vector<Fan>& fans, const std::vector<Sensor>& sensors,
                              MonotonicTime now);
    // Whether a sample could move a rule towards an alert: a summary in its hot range, the machine
    // slowing itself down, a fan stopped or slow while the CPU is warm, by the user's `heat`.
    static bool inPlay(const Snapshot& snapshot, ThermalState thermalState, const std::vector<Fan>& fans,
                       const HeatScale& heat);
    // Whether a sample could move a user's limit towards an alert: a live sensor at or above its
    // limit, a fan under its own.
    static bool inPlay(const SensorLimits& limits, const std::vector<Sensor>& sensors,
                       const std::vector<Fan>& fans);
    // Connection readings carry their own time.
    std::vector<Alert> reading(const ConnectionReading& reading);

    // "45 s", "4 min 12 s", "2 h 5 min".
    static std::string durationText(std::chrono::seconds duration);

private:
    struct SummaryWatch {
        int hotRun = 0;
        bool armed = true;
        std::optional<MonotonicTime> belowWarmSince;
        std::optional<MonotonicTime> lastAlert;
    };
    struct FanState {
        int stoppedRun = 0;
        bool armed = true;
        std::optional<MonotonicTime> lastAlert;
    };

    struct LimitWatch {
        SensorLimit limit;
        int pastRun = 0;
        bool armed = true;
        std::optional<MonotonicTime> calmSince{};
        std::optional<MonotonicTime> lastAlert{};
    };

    bool allows(AlertKind kind) const { return options_.allows(kind); }
    void checkSummaries(const Snapshot& snapshot, MonotonicTime now, std::vector<Alert>& out);
    void checkThermal(ThermalState state, const Snapshot& snapshot, MonotonicTime now,
                      std::vector<Alert>& out);
    void checkFans(const std::vector<Fan>& fans, std::optional<double> cpu, MonotonicTime now,
                   std::vector<Alert>& out);
    void checkSlow(const ConnectionReading& reading, std::vector<Alert>& out);
    void checkLimits(const std::vector<Sensor>& sensors, const std::vector<Fan>& fans, MonotonicTime now,
                     std::vector<Alert>& out);

    AlertOptions options_;
    std::array<SummaryWatch, SummaryInfo::count> summaries_{};  // by SummaryInfo::all()
    ThermalState thermalAlerted_ = ThermalState::nominal;       // the worst state told since re-arming
    std::optional<MonotonicTime> thermalCalmSince_;
    std::map<int, FanState> fans_;
    std::map<std::string, LimitWatch> limits_;  // by sensor identity
    int offlineRun_ = 0;
    // When the first offline reading finished, by the wall clock: the outage a person saw includes any
    // time the machine slept, which the monotonic clock leaves out.
    std::optional<Date> offlineSince_;
    bool offlineTold_ = false;
    int slowRun_ = 0, calmRun_ = 0;
    bool slowArmed_ = true;
};

}  // namespace kestrune
