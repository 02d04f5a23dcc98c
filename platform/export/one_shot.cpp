/*
 * Gives one-off answers by running the needed parts of the application for the length of a call.
 * sampleMachine() makes its own main queue, dispatch and store, then runs queued tasks on the
 * calling thread until the store has a sample or an error, or time is up. machineJson() turns that
 * into JSON and an exit status; historyCsv() uses no store and reads the history database
 * directly.
 */
#include "platform/export/one_shot.h"

#include <optional>
#include <vector>

#include "core/export/machine_report.h"
#include "core/history/history_export.h"
#include "core/ports/user_defaults.h"
#include "core/sampling/sensor_store.h"
#include "platform/dispatch/main_task_queue.h"
#include "platform/dispatch/thread_dispatch.h"
#include "platform/history/sqlite_history_database.h"

namespace kestrune {

namespace {

// A single sample pins nothing and must not change the user's settings: it reads which sensors the
// user hid or showed and the names the user gave them, and nothing else, and writes nothing.
class SensorChoicesOnly : public UserDefaults {
public:
    explicit SensorChoicesOnly(UserDefaults* settings) : settings_(settings) {}
    std::optional<std::vector<std::string>> stringArray(const std::string& key) override {
        // Other keys look unset to the store, as do these when `settings` is null.
        const bool read = key == SensorStore::hiddenSensorsKey || key == SensorStore::shownSensorsKey ||
                          key == StoredSensorNames::key;
        return settings_ && read ? settings_->stringArray(key) : std::nullopt;
    }
    void setStringArray(const std::string&, const std::vector<std::string>&) override {}
    std::optional<std::string> string(const std::string&) override { return std::nullopt; }
    void setString(const std::string&, const std::string&) override {}

private:
    UserDefaults* settings_;
};

}  // namespace

std::optional<MachineReport> sampleMachine(SensorSources& sources, SystemInfo& systemInfo, Clock& clock,
                                           std::chrono::milliseconds timeout, UserDefaults* settings) {
    // Locals go in reverse order, so the store is destroyed before the defaults, dispatch and
    // queue it was given.
    MainTaskQueue main;
    ThreadDispatch dispatch(main);
    SensorChoicesOnly defaults(settings);
    SensorStore store({sources, dispatch, clock, systemInfo, defaults});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // An error ends the wait as a sample does; the date differs from the empty snapshot's once a
    // sample is in.
    auto sampled = [&store] {
        return store.current().date != Snapshot::empty().date || store.errorMessage();
    };
    while (!sampled() && std::chrono::steady_clock::now() < deadline) {
        main.waitForTask(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        main.drain();
    }
    // Asked again, so a sample that arrived in the last drain counts even if the deadline has
    // passed.
    if (!sampled()) return std::nullopt;
    MachineReport report = MachineReport::from(store, systemInfo.machineName());
    report.chassis = Chassis::rawValue(systemInfo.chassis().kind);
    return report;
}

OneShotOutput machineJson(SensorSources& sources, SystemInfo& systemInfo, Clock& clock,
                          std::chrono::milliseconds timeout, UserDefaults* settings) {
    auto report = sampleMachine(sources, systemInfo, clock, timeout, settings);
    if (!report) {
        // The output is still JSON, so a reader can parse the failure: with the default timeout
        // the error says "No sample within 10000 ms".
        MachineReport none;
        none.date = clock.now();
        none.machine = systemInfo.machineName();
        none.chassis = Chassis::rawValue(systemInfo.chassis().kind);
        none.error = "No sample within " + std::to_string(timeout.count()) + " ms";
        return {1, none.json(), {}};
    }
    if (report->sensors.empty() && !report->error) report->error = "No temperature sensor answered";
    // The status follows the sensors, not the error: a report with both gives 0.
    return {report->sensors.empty() ? 1 : 0, report->json(), {}};
}

OneShotOutput historyCsv(const std::filesystem::path& path, const std::string& since, Clock& clock) {
    // Checked before the database is opened, so a bad span gives 2 even when there is no history.
    const auto span = HistoryExport::parseSince(since);
    if (!span)
        return {
            2,
            {},
            "kestrune: --since takes 24h, 7d or 30d (any hours or days up to 30d), not '" + since + "'\n"};
    SqliteHistoryDatabase db(path, clock, SqliteHistoryDatabase::Mode::read);
    const auto opened = db.open();
    if (opened.state == HistoryDatabase::OpenState::unavailable)
        return {1, {}, "kestrune: no history at " + path.string() + ": " + opened.message + "\n"};
    return {0, HistoryExport::summaries(db, clock.now(), *span).text(), {}};
}

}  // namespace kestrune
