#pragma once
// The history file on SQLite, through libsqlite3 itself: the writer runs on a plain thread with no Qt
// in it, the command-line exports need no application object, and the sanitizer builds cover it. WAL
// journal, full sync at each commit (one a minute), a schema version with forward migrations. Every
// value goes in through bound parameters; statements are fixed text.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/clock.h"
#include "core/ports/history_database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrune {

class SqliteHistoryDatabase : public HistoryDatabase {
public:
    enum class Mode {
        write,  // creates the file, sets aside one it cannot use, migrates, writes
        read,   // opens an existing file read-only (at the first query if need be) and changes nothing;
                // a missing file reads as empty
    };

    static constexpr int schemaVersion = 2;
    static constexpr int applicationId = 0x4B535452;  // "KSTR"

    // `clock` names a file that is set aside (its date, UTC); it must outlive the database.
    SqliteHistoryDatabase(std::filesystem::path path, Clock& clock, Mode mode = Mode::write);
    ~SqliteHistoryDatabase() override;
    SqliteHistoryDatabase(const SqliteHistoryDatabase&) = delete;
    SqliteHistoryDatabase& operator=(const SqliteHistoryDatabase&) = delete;

    // $XDG_STATE_HOME/kestrune/history.sqlite, else ~/.local/state/kestrune/history.sqlite; none
    // without either variable.
    static std::optional<std::filesystem::path> defaultPath(
        const std::function<std::optional<std::string>(const char*)>& environment);

    // Before open(): the made-up keys an earlier version kept sensors' series under, each with the
    // identity of its sensor on this machine, for the upgrade of a file that version wrote. Without
    // them (a simulated machine, sensors that could not be listed) such a file is written as it is and
    // upgraded at a later start that knows them: its tables are the same.
    void renameSensors(std::map<std::string, std::string> renames) { sensorRenames_ = std::move(renames); }

    OpenResult open() override;
    std::optional<std::string> write(const HistoryBatch& batch,
                                     const HistoryRetention::Cutoffs& cutoffs) override;
    std::vector<HistorySample> samples(Date from, Date to) override;
    std::vector<MinutePoint> minutes(const std::string& series, Date from, Date to) override;
    std::vector<ConnectionReading> connections(Date from, Date to) override;
    std::vector<std::string> seriesNames() override;

    const std::filesystem::path& path() const { return path_; }

    class Statement;

private:
    enum class Verdict { usable, corrupt, foreign, newer, failed };
    Verdict inspect(std::string& why);
    bool openConnection(int flags, std::string& why);
    void close();
    void openForReading();
    std::optional<std::filesystem::path> setAside(const char* kind, std::string& why);
    std::optional<std::string> migrate();
    bool renameSeries(std::string& why);
    // Opens the file, setting aside one it cannot use; an error text, or none with the file open.
    std::optional<std::string> openUsableFile(std::string& replacedBecause);
    std::optional<std::string> prepareForWriting();
    // The parts of one write's transaction; false at the first failed statement.
    bool writeSamples(const std::vector<HistorySample>& samples);
    bool mergeMinutes(const std::vector<MinuteAggregate>& minutes);
    bool writeConnections(const std::vector<ConnectionReading>& readings);
    bool prune(const HistoryRetention::Cutoffs& cutoffs);
    std::optional<long long> seriesId(const std::string& name, bool create);
    Statement& statement(const char* sql);

    std::filesystem::path path_;
    Clock& clock_;
    Mode mode_;
    sqlite3* db_ = nullptr;
    std::map<std::string, long long> seriesIds_;
    std::optional<std::map<std::string, std::string>> sensorRenames_;
    std::map<const char*, std::unique_ptr<Statement>> statements_;
};

}  // namespace kestrune
