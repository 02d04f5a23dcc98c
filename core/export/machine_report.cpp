/*
 * Copies the state of a sensor store into a report and renders that report as text in two forms, a
 * JSON document and metrics in the Prometheus text format. from() takes the copy, and json() and
 * metrics() then read the report without going back to the store. It does not set the chassis or
 * the connection, so a caller that wants them in the output fills them in before rendering. Both
 * renderers share the number formatting, but each escapes text by the rules of its own format.
 */
#include "core/export/machine_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/sampling/sensor_store.h"

namespace kestrune {

namespace {

// JSON has no form for infinity or a value that is not a number, hence null. Ten significant
// digits drop binary noise, so 0.1 + 0.2 prints as 0.3, and still hold a time such as 1700000000
// in full without an exponent.
std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}
std::string number(const std::optional<double>& v) {
    return v ? number(*v) : "null";
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because where char is signed the bytes of a UTF-8 character would be negative,
    // fall under 0x20 and be escaped as control characters.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Label values in the exposition format escape backslash, double quote and line feed.
std::string labelValue(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string thermalStateName(int state) {
    switch (state) {
        case 1:
            return "fair";
        case 2:
            return "serious";
        case 3:
            return "critical";
        // Covers 0 and also any number outside 1 to 3.
        default:
            return "nominal";
    }
}

std::string isoTime(Date date) {
    // Rounded down, not towards zero, so half a second before 1970 belongs to second -1.
    const auto total = static_cast<long long>(std::floor(date.unixSeconds()));
    // Days are rounded down as well, which keeps the seconds of the day within 0 to 86399. Second
    // -1 gives day -1 and 86399 seconds, that is 23:59:59; plain division would give day 0 and a
    // negative time.
    long long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    const long long secs = total - days * 86400;
    // Days to a civil date (proleptic Gregorian), after H. Hinnant's algorithm.
    days += 719468;
    // The shift above makes the count start on 1 March of year 0, so a leap day falls at the end
    // of its counted year. An era is 400 years, or 146097 days, after which the calendar repeats.
    // For 1 January 1970 the shifted day is 719468, which gives era 4 and day 135080 within it.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. The same example has year 369 of the era and day 306 of that
    // year, so mp is 10, d is 1 and m is 1.
    const long long mp = (5 * doy + 2) / 153;
    const long long d = doy - (153 * mp + 2) / 5 + 1;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, so they need
    // one more: 369 + 1600 + 1 is 1970.
    const long long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", y, m, d, secs / 3600,
                  secs / 60 % 60, secs % 60);
    return buf;
}

MachineReport MachineReport::from(const SensorStore& store, std::string machine) {
    MachineReport r;
    const Snapshot& now = store.current();
    r.date = now.date;
    r.machine = std::move(machine);
    r.chip = store.chip();
    r.thermalState = static_cast<int>(store.thermalState());
    for (const Sensor& s : store.sensors())
        r.sensors.push_back({s, s.label(), std::string(s.group.rawValue())});
    r.fans = store.fans();
    r.systemPower = store.systemPower();
    // Assigns only the Summaries part of the report, so the fields set above keep their values.
    static_cast<Summaries&>(r) = now;
    r.error = store.errorMessage();
    return r;
}

std::string MachineReport::json() const {
    std::string o = "{\n";
    o += "  \"time\": " + jsonString(isoTime(date)) + ",\n";
    o += "  \"machine\": " + jsonString(machine) + ",\n";
    o += "  \"chassis\": " + jsonString(chassis) + ",\n";
    o += "  \"chip\": " + jsonString(chip) + ",\n";
    o += "  \"thermal_state\": " + jsonString(thermalStateName(thermalState)) + ",\n";
    o += "  \"summaries\": {";
    // The first entry is recognised by its address, so the loop must bind by reference; a copy
    // would never match and the object would start with a comma.
    for (const SummaryInfo& summary : SummaryInfo::all())
        o += std::string(&summary == &SummaryInfo::all().front() ? "" : ", ") + "\"" + summary.series +
             "_celsius\": " + number(this->*summary.value);
    o += "},\n";
    o += "  \"system_power_watts\": " + number(systemPower) + ",\n";
    o += "  \"fans\": [";
    for (std::size_t i = 0; i < fans.size(); ++i) {
        const Fan& f = fans[i];
        // A fan known only by its share of the maximum has no rpm to give, only that share.
        const auto percent = fanPercent(f);
        // The three rpm keys are present for every fan, with null where there is no value; a
        // minimum or maximum of 0 counts as not known. The percent key appears only for a fan
        // known by its share.
        o += std::string(i ? ",\n    " : "\n    ") + "{\"id\": " + std::to_string(f.id) +
             ", \"rpm\": " + (f.shareOnly ? "null" : number(f.rpm)) +
             ", \"min_rpm\": " + (f.minRPM > 0 && !f.shareOnly ? number(f.minRPM) : "null") +
             ", \"max_rpm\": " + (f.maxRPM > 0 && !f.shareOnly ? number(f.maxRPM) : "null") +
             (f.shareOnly ? ", \"percent\": " + (percent ? std::to_string(*percent) : "null") : "") + "}";
    }
    o += fans.empty() ? "],\n" : "\n  ],\n";
    o += "  \"sensors\": [";
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SensorLine& s = sensors[i];
        // An asleep sensor has no celsius key at all, and driver_name is added only when the user
        // has given the sensor a name of their own.
        o += std::string(i ? ",\n    " : "\n    ") + "{\"key\": " + jsonString(s.sensor.key) +
             ", \"name\": " + jsonString(s.name) +
             (s.sensor.userName.empty() ? std::string()
                                        : ", \"driver_name\": " + jsonString(s.sensor.driverLabel())) +
             ", \"group\": " + jsonString(s.group) +
             (s.sensor.asleep ? std::string() : ", \"celsius\": " + number(s.sensor.value)) +
             ", \"hidden\": " + (s.sensor.hidden ? "true" : "false") +
             ", \"asleep\": " + (s.sensor.asleep ? "true" : "false") + "}";
    }
    o += sensors.empty() ? "]" : "\n  ]";
    // The only optional member of the outer object comes last and brings its own leading comma, so
    // the text before it is valid with or without it.
    if (error) o += ",\n  \"error\": " + jsonString(*error);
    return o + "\n}\n";
}

std::string MachineReport::metrics() const {
    std::string o;
    // The format wants these header lines once per metric name, ahead of its samples, so each
    // family is opened before its lines are written and not inside the loop over them.
    auto family = [&o](const char* name, const char* help) {
        o += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
    };
    auto line = [&o](const std::string& name, const std::string& labels, double value) {
        o += name + (labels.empty() ? "" : "{" + labels + "}") + " " + number(value) + "\n";
    };

    // Tested ahead of the loop so that no header is written without a sample below it.
    if (std::any_of(sensors.begin(), sensors.end(), [](const SensorLine& s) { return s.sensor.live(); }))
        family("kestrune_temperature_celsius", "Temperature of one sensor.");
    for (const SensorLine& s : sensors)
        if (s.sensor.live())
            line("kestrune_temperature_celsius",
                 "key=\"" + labelValue(s.sensor.key) + "\",name=\"" + labelValue(s.name) + "\",group=\"" +
                     labelValue(s.group) + "\"",
                 s.sensor.value);
    const auto& summaries = SummaryInfo::all();
    const bool anySummary = std::any_of(summaries.begin(), summaries.end(), [this](const SummaryInfo& s) {
        return (this->*s.value).has_value();
    });
    if (anySummary)
        family("kestrune_component_temperature_celsius",
               "Summary temperature of a component: CPU average and hotspot, GPU, SSD, battery.");
    for (const SummaryInfo& summary : summaries)
        if (const auto& value = this->*summary.value)
            line("kestrune_component_temperature_celsius",
                 std::string("component=\"") + summary.series + "\"", *value);
    // A family is written only when some fan reports the value; a fan known only by its share of the
    // maximum has no rpm, and its share has a family of its own.
    auto anyFan = [this](bool shareOnly) {
        return std::any_of(fans.begin(), fans.end(), [&](const Fan& f) { return f.shareOnly == shareOnly; });
    };
    if (anyFan(true)) {
        family("kestrune_fan_speed_ratio",
               "Fan speed as a share of its maximum, where only that share is known.");
        // For such a fan the rpm field holds the share in percent, so 40 is written as 0.4.
        for (const Fan& f : fans)
            if (f.shareOnly)
                line("kestrune_fan_speed_ratio", "fan=\"" + std::to_string(f.id) + "\"", f.rpm / 100.0);
    }
    if (anyFan(false)) {
        family("kestrune_fan_speed_rpm", "Current fan speed.");
        for (const Fan& f : fans)
            if (!f.shareOnly) line("kestrune_fan_speed_rpm", "fan=\"" + std::to_string(f.id) + "\"", f.rpm);
        // Member pointers let one loop write both limits.
        const std::pair<const char*, double Fan::*> limits[] = {{"kestrune_fan_min_rpm", &Fan::minRPM},
                                                                {"kestrune_fan_max_rpm", &Fan::maxRPM}};
        for (const auto& [name, field] : limits) {
            // The header waits for the first fan that has this limit; when none has, the family is
            // left out altogether.
            bool told = false;
            for (const Fan& f : fans) {
                if (f.*field <= 0 || f.shareOnly) continue;
                if (!told)
                    family(name, field == &Fan::minRPM ? "Lowest speed the controller allows the fan."
                                                       : "Highest speed the controller allows the fan.");
                told = true;
                line(name, "fan=\"" + std::to_string(f.id) + "\"", f.*field);
            }
        }
    }
    if (systemPower) {
        family("kestrune_system_power_watts", "Whole-system power draw.");
        line("kestrune_system_power_watts", "", *systemPower);
    }
    // This family and the next two are written for every report, even one without sensors or fans.
    family("kestrune_thermal_state",
           "Operating system thermal state: 0 nominal, 1 fair, 2 serious, 3 critical.");
    line("kestrune_thermal_state", "", thermalState);
    family("kestrune_sensor_error", "1 while sampling reports an error, else 0.");
    line("kestrune_sensor_error", "", error ? 1 : 0);
    family("kestrune_sample_timestamp_seconds", "When the sample was taken, in seconds since 1970.");
    // Rounded down to a whole second as in isoTime, so both outputs name the same second.
    line("kestrune_sample_timestamp_seconds", "", std::floor(date.unixSeconds()));
    if (connection) {
        const ConnectionReading& c = *connection;
        family("kestrune_connection_up", "1 when the last connection probe got a reply, else 0.");
        // Also 0 when there is a link but no request succeeded, since quality() calls that
        // offline; the score below is then 0 too.
        line("kestrune_connection_up", "link=\"" + labelValue(c.link) + "\"",
             c.quality() == ConnectionQuality::offline ? 0 : 1);
        family("kestrune_connection_score", "Connection score, 0 offline, 1 to 49 slow, 50 to 100 good.");
        line("kestrune_connection_score", "", c.score());
        if (c.stats.medianMs) {
            family("kestrune_connection_latency_seconds", "Median round-trip time of the last probe.");
            // Probe times are in milliseconds and the metric is in seconds: 190 becomes 0.19.
            line("kestrune_connection_latency_seconds", "", *c.stats.medianMs / 1000.0);
        }
        if (c.stats.jitterMs) {
            family("kestrune_connection_jitter_seconds", "Jitter of the last probe.");
            line("kestrune_connection_jitter_seconds", "", *c.stats.jitterMs / 1000.0);
        }
        family("kestrune_connection_loss_ratio", "Share of the last probe's requests that failed, 0 to 1.");
        // One failed request out of five is a loss of 20 percent, written as 0.2.
        line("kestrune_connection_loss_ratio", "", c.stats.lossPercent / 100.0);
        family("kestrune_connection_timestamp_seconds",
               "When the last probe finished, in seconds since 1970.");
        line("kestrune_connection_timestamp_seconds", "", std::floor(c.date.unixSeconds()));
    }
    return o;
}

}  // namespace kestrune
