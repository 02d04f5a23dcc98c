/*
 * Stores samples, per-minute aggregates and connection readings in one SQLite file and reads them
 * back by time range. A writer starts with open(), which creates the file or replaces an unusable
 * one, switches it to WAL and migrates it; write() then puts a batch and the pruning into one
 * transaction. A reader opens the file when a query first needs it and returns empty results until
 * it exists. Each object holds one connection with a cache of prepared statements and one of
 * series ids, and close() drops all three together, as the caches mean nothing without their
 * connection.
 */
#include "platform/history/sqlite_history_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "core/history/hour_block.h"

namespace kestrune {

// A prepared statement that is reset after each use, so it can be kept for the life of the connection.
class SqliteHistoryDatabase::Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // A file that is not a database already fails here, with the code that says so.
        prepared_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
        // The code of a failed prepare is kept for step() to return, so a caller has one result to
        // check for both preparing and running.
        if (prepared_ != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same sqlite3_stmt twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return stmt_ != nullptr; }
    // Parameters count from 1, columns from 0. An int argument has to be cast first: it converts
    // equally well to long long and to double, so the call would be ambiguous.
    Statement& bind(int i, long long v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary may be bound and be gone
        // by the time step() runs.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Has its own name because text and blobs both arrive as std::string. An empty string becomes
    // a zero-length blob, not NULL, since data() is not a null pointer.
    Statement& bindBlob(int i, const std::string& v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, std::optional<long long> v) {
        // No value goes in as SQL NULL, which isNull() tells apart from a real 0 when the row is
        // read back.
        if (v) return bind(i, *v);
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    Statement& bind(int i, std::optional<double> v) {
        if (v) return bind(i, *v);
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return stmt_ ? sqlite3_step(stmt_) : prepared_; }
    // Runs a statement that returns no rows; true when it completed.
    bool run() {
        const int rc = step();
        // The statement is ready for the next row of a loop whether this one succeeded or not.
        reset();
        return rc == SQLITE_DONE;
    }
    void reset() {
        if (!stmt_) return;
        // Resetting ends the read a half-stepped query still holds open. It leaves the bindings
        // alone, so they are cleared separately and no value is carried into the next use.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    long long integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string text(int col) const {
        // The pointer is good only until the next step or reset, hence the copy. The length is
        // asked for after the text, so it is that of the UTF-8 form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::string blob(int col) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        // SQLite returns a null pointer for a zero-length blob as well as for NULL; both give an
        // empty string.
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    // Result of the prepare, and what step() answers while stmt_ is null.
    int prepared_ = SQLITE_OK;
};

namespace {

// Rounds to the nearest millisecond: 12.3456 s becomes 12346. Time is the primary key of samples
// and connections, so two entries that round to the same millisecond share a row and the later one
// replaces the earlier.
long long toMillis(Date date) {
    return std::llround(date.unixSeconds() * 1000.0);
}
Date fromMillis(long long ms) {
    return Date::fromUnixSeconds(static_cast<double>(ms) / 1000.0);
}

// Fixed point: with scale 10, 45.67 is stored as 457 and comes back from loaded() as 45.7.
std::optional<long long> stored(std::optional<double> v, int scale) {
    if (!v) return std::nullopt;
    return std::llround(*v * scale);
}
// `scale` must be the one the column was stored with. The NULL check comes first because SQLite
// would read NULL as the integer 0.
std::optional<double> loaded(const SqliteHistoryDatabase::Statement& s, int col, int scale) {
    if (s.isNull(col)) return std::nullopt;
    return static_cast<double>(s.integer(col)) / scale;
}

// Three bytes per fan: the id, then the speed with its low byte first. Fan 1 at 1200 rpm (0x04B0)
// becomes 01 B0 04. Speeds are limited to 0..65535 and the id keeps its low eight bits.
std::string encodeFans(const std::vector<std::pair<int, double>>& fans) {
    std::string out;
    for (const auto& [id, rpm] : fans) {
        const auto v = static_cast<std::uint16_t>(std::clamp(std::lround(rpm), 0L, 65535L));
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(id)));
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    }
    return out;
}
std::vector<std::pair<int, double>> decodeFans(const std::string& bytes) {
    std::vector<std::pair<int, double>> fans;
    // An incomplete group at the end is ignored: seven bytes give two fans.
    for (std::size_t at = 0; at + 3 <= bytes.size(); at += 3) {
        // Through an unsigned type, as a plain char above 127 may be negative and would spoil the
        // sum: B0 04 must give 176 + 4 * 256 = 1200.
        const auto lo = static_cast<std::uint8_t>(bytes[at + 1]);
        const auto hi = static_cast<std::uint8_t>(bytes[at + 2]);
        fans.emplace_back(static_cast<std::uint8_t>(bytes[at]), static_cast<double>(lo | (hi << 8)));
    }
    return fans;
}

// Runs one or more statements and drops any rows. `why` is touched only on failure; the message is
// SQLite's own allocation, copied and then freed here.
bool exec(sqlite3* db, const char* sql, std::string* why = nullptr) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK && why) *why = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

// Each step takes the file from the version before it to the next; a released step never changes.
const std::vector<const char*>& migrations() {
    // The step at index v takes version v to v + 1, so the number of steps and schemaVersion must
    // grow together. With a third step and schemaVersion still 2, migrate() would mark the file 3
    // and the next start would find it newer and set it aside.
    static const std::vector<const char*> steps{
        // 0 -> 1
        "CREATE TABLE series(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
        "CREATE TABLE samples(time INTEGER PRIMARY KEY, cpu INTEGER, cpu_hotspot INTEGER, gpu INTEGER,"
        " ssd INTEGER, battery INTEGER, system_power INTEGER, fans BLOB);"
        "CREATE TABLE minutes(series INTEGER NOT NULL, hour INTEGER NOT NULL, data BLOB NOT NULL,"
        " PRIMARY KEY(series, hour)) WITHOUT ROWID;"
        "CREATE INDEX minutes_by_hour ON minutes(hour);"
        "CREATE TABLE connections(time INTEGER PRIMARY KEY, link TEXT NOT NULL, median_ms REAL,"
        " jitter_ms REAL, loss_percent REAL NOT NULL, verdict TEXT NOT NULL, score INTEGER NOT NULL);",
        // 1 -> 2: sensors' series are kept under their identities; the renames come with the step
        // (SqliteHistoryDatabase::renameSensors), as only the machine knows them.
        "",
    };
    return steps;
}

// Matches primary result codes only, which is why openConnection() turns extended codes off.
std::string friendly(int rc) {
    switch (rc) {
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_READONLY:
            return "the folder is read-only";
        case SQLITE_CANTOPEN:
            return "the file cannot be opened";
        case SQLITE_IOERR:
            return "the disk reported an error";
        default:
            return sqlite3_errstr(rc);
    }
}

}  // namespace

SqliteHistoryDatabase::SqliteHistoryDatabase(std::filesystem::path path, Clock& clock, Mode mode)
    : path_(std::move(path)), clock_(clock), mode_(mode) {}

SqliteHistoryDatabase::~SqliteHistoryDatabase() {
    close();
}

std::optional<std::filesystem::path> SqliteHistoryDatabase::defaultPath(
    const std::function<std::optional<std::string>(const char*)>& environment) {
    std::filesystem::path base;
    // A relative or empty XDG_STATE_HOME counts as unset, as the XDG rules ask, and HOME is tried
    // next.
    if (auto state = environment("XDG_STATE_HOME"); state && !state->empty() && state->front() == '/') {
        base = *state;
    } else if (auto home = environment("HOME"); home && !home->empty()) {
        base = std::filesystem::path(*home) / ".local" / "state";
    } else {
        return std::nullopt;
    }
    return base / "kestrune" / "history.sqlite";
}

void SqliteHistoryDatabase::close() {
    // Statements are finalized before their connection closes; otherwise sqlite3_close_v2 would
    // keep it alive behind the scenes until the last one went. The ids go too, since the next file
    // may number its series differently.
    statements_.clear();
    seriesIds_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqliteHistoryDatabase::openConnection(int flags, std::string& why) {
    close();
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking of the connection, so one object must not be
    // used by two threads at once.
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = friendly(rc);
        // A failed open usually still hands back a handle, which has to be closed like any other.
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 0);
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

// The cache is keyed by the pointer, not by the text, so `sql` must be a string literal or live as
// long as the connection. The statement returned is shared: a caller resets it when done, or the
// next user would find it half stepped with old values bound.
SqliteHistoryDatabase::Statement& SqliteHistoryDatabase::statement(const char* sql) {
    // One that failed to prepare (a reader that came before the tables) is tried again next time.
    auto& slot = statements_[sql];
    if (!slot || !slot->valid()) slot = std::make_unique<Statement>(db_, sql);
    return *slot;
}

// Decides what may be done with an open file. `failed` means that it could not be examined, for
// instance because it is locked or the disk reports an error; that says nothing about its content,
// so it is not set aside. `why` is filled in for that verdict alone.
SqliteHistoryDatabase::Verdict SqliteHistoryDatabase::inspect(std::string& why) {
    Statement check(db_, "PRAGMA quick_check");
    int rc = check.step();
    if (rc == SQLITE_NOTADB) return Verdict::foreign;
    if (rc == SQLITE_CORRUPT) return Verdict::corrupt;
    if (rc != SQLITE_ROW) {
        why = friendly(rc);
        return Verdict::failed;
    }
    // quick_check answers with the single row "ok" or with one row per problem, so the first row
    // decides.
    if (check.text(0) != "ok") return Verdict::corrupt;
    check.reset();

    Statement app(db_, "PRAGMA application_id");
    if (app.step() != SQLITE_ROW) return Verdict::corrupt;
    const long long id = app.integer(0);
    Statement tables(db_, "SELECT count(*) FROM sqlite_schema");
    if (tables.step() != SQLITE_ROW) return Verdict::corrupt;
    // Another program's database, or an empty one of ours that was never given its id.
    if (id != applicationId && (id != 0 || tables.integer(0) != 0)) return Verdict::foreign;
    // Looked at only after the application id, since another program may use user_version for
    // numbers of its own.
    Statement version(db_, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW) return Verdict::corrupt;
    if (version.integer(0) > schemaVersion) return Verdict::newer;
    return Verdict::usable;
}

std::optional<std::filesystem::path> SqliteHistoryDatabase::setAside(const char* kind, std::string& why) {
    // The connection must be gone before its file is renamed, or SQLite would go on using the
    // moved file and its journal under the old names.
    close();
    const auto seconds = static_cast<std::time_t>(std::floor(clock_.now().unixSeconds()));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // The new name is the whole old one with a tail, such as history.sqlite.corrupt- and the UTC
    // time, so the file stays in its folder and the rename needs no copying.
    std::filesystem::path aside = path_;
    aside += std::string(".") + kind + "-" + stamp;
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        why = "cannot move the old history file aside: " + ec.message();
        return std::nullopt;
    }
    // The journal belongs to the old file: it goes with it, and never into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from = path_, to = aside;
        from += suffix;
        to += suffix;
        // The result is not looked at: these files are often absent, as SQLite removes them when
        // the last connection closes normally.
        std::filesystem::rename(from, to, ec);
    }
    return aside;
}

// Each sensor series an earlier version kept under a made-up key goes on under its sensor's identity.
// A name already taken is left as it is rather than failing the upgrade.
bool SqliteHistoryDatabase::renameSeries(std::string& why) {
    // Needs sensorRenames_ to be set, which migrate() checks before the call. An old name the file
    // does not hold matches no row and still ends in SQLITE_DONE.
    Statement rename(db_, "UPDATE OR IGNORE series SET name = ? WHERE name = ?");
    for (const auto& [from, to] : *sensorRenames_) {
        rename.reset();
        rename.bind(1, HistorySeries::sensor(to));
        rename.bind(2, HistorySeries::sensor(from));
        const int rc = rename.step();
        if (rc != SQLITE_DONE) {
            why = friendly(rc);
            return false;
        }
    }
    return true;
}

// Applies the missing steps, each in a transaction of its own, so an upgrade cut short goes on at
// the next start from the last version reached. Returns an error text, or none when nothing
// failed, which includes an upgrade that was put off.
std::optional<std::string> SqliteHistoryDatabase::migrate() {
    Statement version(db_, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW) return std::string("cannot read the schema version");
    // Stays at the version found on opening while v advances. A new file has from 0 and so passes
    // step 1 without any renames, having no old series; a file found at version 1 without renames
    // stops there and stays at 1.
    const long long from = version.integer(0);
    version.reset();
    const auto& steps = migrations();
    for (long long v = from; v < static_cast<long long>(steps.size()); ++v) {
        // A file an earlier version wrote waits for a start that knows what its keys meant.
        if (v == 1 && from == 1 && !sensorRenames_) break;
        std::string why;
        // IMMEDIATE takes the write lock at the start, so a competing writer shows up here and not
        // halfway through a step.
        if (!exec(db_, "BEGIN IMMEDIATE", &why)) return why;
        // The version pragma takes no parameter; the number is this program's own, never outside input.
        const std::string setVersion = "PRAGMA user_version = " + std::to_string(v + 1) +
                                       "; PRAGMA application_id = " + std::to_string(applicationId) + ";";
        // The version number is set inside the same transaction as the changes it stands for, so a
        // rollback takes back both and the file does not claim a version it has not reached.
        if (!exec(db_, steps[static_cast<std::size_t>(v)], &why) ||
            (v == 1 && sensorRenames_ && !renameSeries(why)) || !exec(db_, setVersion.c_str(), &why)) {
            exec(db_, "ROLLBACK");
            return why;
        }
        if (!exec(db_, "COMMIT", &why)) {
            exec(db_, "ROLLBACK");
            return why;
        }
    }
    return std::nullopt;
}

namespace {

// Why a file was set aside: the word in its new name, and what the user is told of it.
struct SetAsideReason {
    const char* kind;
    const char* what;
};

constexpr SetAsideReason unreadableFile{"unreadable", "could not be opened"};

std::string replacedNotice(const SetAsideReason& reason, const std::string& name) {
    return std::string("The history file ") + reason.what + "; it was moved to " + name +
           " and a new one started.";
}

}  // namespace

// In read mode the file is neither inspected nor migrated. In write mode `replaced` is still a
// success: the database is open, and the text tells the user what became of the old file.
HistoryDatabase::OpenResult SqliteHistoryDatabase::open() {
    std::string why;
    if (mode_ == Mode::read) {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec)) return {OpenState::unavailable, "no history yet"};
        if (!openConnection(SQLITE_OPEN_READONLY, why)) return {OpenState::unavailable, why};
        return {OpenState::opened, {}};
    }

    std::error_code ec;
    // SQLite creates the file but not the folders above it. Folders that already exist are no
    // error.
    std::filesystem::create_directories(path_.parent_path(), ec);
    if (ec)
        return {OpenState::unavailable,
                "cannot create " + path_.parent_path().string() + ": " + ec.message()};

    std::string replacedBecause;
    if (auto failed = openUsableFile(replacedBecause)) return {OpenState::unavailable, *failed};
    if (auto failed = prepareForWriting()) {
        // openUsableFile() left the connection open; closing it makes later write() calls answer
        // that the file is not open.
        close();
        return {OpenState::unavailable, *failed};
    }
    if (!replacedBecause.empty()) return {OpenState::replaced, replacedBecause};
    return {OpenState::opened, {}};
}

// A file that cannot be opened or used is set aside once and a new one started; a second failure is
// the folder's or the disk's, not the file's, and is given up on.
std::optional<std::string> SqliteHistoryDatabase::openUsableFile(std::string& replacedBecause) {
    std::string why;
    std::error_code ec;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<SetAsideReason> reason;
        if (!openConnection(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why)) {
            // Checked first so that a folder without write permission is named as the cause and
            // the file is not blamed for it.
            if (::access(path_.parent_path().c_str(), W_OK) != 0)
                return "cannot write to " + path_.parent_path().string() + ": " + std::strerror(errno);
            // With no file there is nothing to move aside, and on the second round the file is
            // already a new one.
            if (!std::filesystem::exists(path_, ec) || attempt > 0) return why;
            reason = unreadableFile;
        } else {
            const Verdict verdict = inspect(why);
            if (verdict == Verdict::usable) return std::nullopt;
            // Closed for every verdict but `usable`, so a return with an error leaves no
            // connection behind.
            close();
            if (verdict == Verdict::failed) return why;
            if (attempt > 0) return std::string("a new history file cannot be started");
            reason = verdict == Verdict::corrupt ? SetAsideReason{"corrupt", "was damaged"}
                     : verdict == Verdict::newer
                         ? SetAsideReason{"newer", "is from a newer version of Kestrune"}
                         : SetAsideReason{"foreign", "was not a Kestrune history"};
        }
        // After the move the path is free, and the next round's SQLITE_OPEN_CREATE starts an empty
        // file there.
        auto aside = setAside(reason->kind, why);
        if (!aside) return why;
        replacedBecause = replacedNotice(*reason, aside->filename().string());
    }
    return why;
}

std::optional<std::string> SqliteHistoryDatabase::prepareForWriting() {
    // SQLite quietly falls back to read-only when it may not write the file, so a successful open
    // is no proof that writing works.
    if (sqlite3_db_readonly(db_, "main") == 1) return friendly(SQLITE_READONLY);
    Statement journal(db_, "PRAGMA journal_mode = WAL");
    if (journal.step() != SQLITE_ROW || journal.text(0) != "wal")
        return std::string("cannot switch the history file to write-ahead logging");
    journal.reset();
    // One commit a minute: each is synced, so a power cut loses at most that minute.
    exec(db_, "PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 4194304;");
    return migrate();
}

void SqliteHistoryDatabase::openForReading() {
    // A reader may be made before the writer has created the file; it looks again at each query.
    if (!db_ && mode_ == Mode::read) open();
}

// Finds the id of a series, adding the series if `create` is set. A name that is not found is not
// remembered, so a reader finds it once the writer has added it.
std::optional<long long> SqliteHistoryDatabase::seriesId(const std::string& name, bool create) {
    if (auto it = seriesIds_.find(name); it != seriesIds_.end()) return it->second;
    Statement& find = statement("SELECT id FROM series WHERE name = ?");
    find.bind(1, name);
    std::optional<long long> id;
    if (find.step() == SQLITE_ROW) id = find.integer(0);
    find.reset();
    if (!id && create) {
        Statement& add = statement("INSERT INTO series(name) VALUES(?)");
        add.bind(1, name);
        // `id` is an INTEGER PRIMARY KEY and therefore the rowid itself, so the last insert rowid
        // is the new series' id.
        if (add.run()) id = sqlite3_last_insert_rowid(db_);
    }
    if (id) seriesIds_[name] = *id;
    return id;
}

std::optional<std::string> SqliteHistoryDatabase::write(const HistoryBatch& batch,
                                                        const HistoryRetention::Cutoffs& cutoffs) {
    if (!db_ || mode_ != Mode::write) return std::string("the history file is not open");
    // One transaction: the batch and the pruning land together or not at all.
    if (exec(db_, "BEGIN IMMEDIATE") && writeSamples(batch.samples) && mergeMinutes(batch.minutes) &&
        writeConnections(batch.connections) && prune(cutoffs) && exec(db_, "COMMIT"))
        return std::nullopt;
    // Taken before the rollback, whose own calls would overwrite the connection's last error.
    const int rc = sqlite3_errcode(db_);
    std::string text = friendly(rc);
    // Autocommit is on when BEGIN failed or SQLite has already rolled back by itself, as it can on
    // a full disk; a ROLLBACK would then be an error.
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    // Ids learnt inside the rolled-back transaction are gone with it.
    seriesIds_.clear();
    return text;
}

bool SqliteHistoryDatabase::writeSamples(const std::vector<HistorySample>& samples) {
    // OR REPLACE makes a repeated time overwrite its row instead of failing the whole batch. The
    // scale of 10 keeps one decimal and must match the one in samples().
    Statement& sample = statement(
        "INSERT OR REPLACE INTO samples(time, cpu, cpu_hotspot, gpu, ssd, battery, system_power, fans)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    for (const HistorySample& s : samples) {
        sample.bind(1, toMillis(s.date))
            .bind(2, stored(s.cpu, 10))
            .bind(3, stored(s.cpuHotspot, 10))
            .bind(4, stored(s.gpu, 10))
            .bind(5, stored(s.ssd, 10))
            .bind(6, stored(s.battery, 10))
            .bind(7, stored(s.systemPower, 10))
            .bindBlob(8, encodeFans(s.fans));
        if (!sample.run()) return false;
    }
    return true;
}

bool SqliteHistoryDatabase::mergeMinutes(const std::vector<MinuteAggregate>& minutes) {
    // One read-modify-write per series and hour, however many minutes of it the batch holds.
    std::map<std::pair<std::string, long long>, std::vector<const MinuteAggregate*>> blocks;
    // Grouped by series and hour; the pointers refer into `minutes`, which outlives the map.
    for (const MinuteAggregate& m : minutes) blocks[{m.series, hourOfMinute(m.minute)}].push_back(&m);
    Statement& readBlock = statement("SELECT data FROM minutes WHERE series = ? AND hour = ?");
    Statement& writeBlock = statement("INSERT OR REPLACE INTO minutes(series, hour, data) VALUES(?, ?, ?)");
    for (const auto& [key, parts] : blocks) {
        // May add the series within the current transaction, which is why write() forgets the
        // cached ids after a rollback.
        const auto id = seriesId(key.first, true);
        if (!id) return false;
        const int scale = HistorySeries::storedScale(key.first);
        readBlock.bind(1, *id).bind(2, key.second);
        HourBlock block;
        const int rc = readBlock.step();
        // No row means a new hour, and a block that does not decode counts as empty too; either
        // way the merge starts from an empty HourBlock.
        if (rc == SQLITE_ROW) block = HourBlock::decode(readBlock.blob(0), scale).value_or(HourBlock{});
        readBlock.reset();
        // Only a row or a clean end may go on: taking a read error for an empty hour would
        // overwrite the minutes already stored.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
        for (const MinuteAggregate* m : parts)
            block.merge(static_cast<int>(m->minute - key.second * 60), m->stats);
        // Encoded with the scale it was decoded with; minutes() derives the same one from the
        // series name.
        writeBlock.bind(1, *id).bind(2, key.second).bindBlob(3, block.encode(scale));
        if (!writeBlock.run()) return false;
    }
    return true;
}

bool SqliteHistoryDatabase::writeConnections(const std::vector<ConnectionReading>& readings) {
    Statement& connection = statement(
        "INSERT OR REPLACE INTO connections(time, link, median_ms, jitter_ms, loss_percent, verdict, score)"
        " VALUES(?, ?, ?, ?, ?, ?, ?)");
    for (const ConnectionReading& r : readings) {
        // The label and score are worked out at the time of writing. connections() does not read
        // them back, only the measurements.
        connection.bind(1, toMillis(r.date))
            .bind(2, r.link)
            .bind(3, r.stats.medianMs)
            .bind(4, r.stats.jitterMs)
            .bind(5, r.stats.lossPercent)
            .bind(6, r.quality().label())
            .bind(7, static_cast<long long>(r.score()));
        if (!connection.run()) return false;
    }
    return true;
}

bool SqliteHistoryDatabase::prune(const HistoryRetention::Cutoffs& cutoffs) {
    // Rounded down because a block can only be deleted whole. A cutoff at 7300 s gives hour 2:
    // hours 0 and 1 go, while hour 2 (7200 to 10799 s) stays, including its first 100 seconds.
    const long long hourCutoff =
        static_cast<long long>(std::floor(cutoffs.minutesBefore.unixSeconds() / 3600.0));
    return statement("DELETE FROM samples WHERE time < ?").bind(1, toMillis(cutoffs.samplesBefore)).run() &&
           statement("DELETE FROM minutes WHERE hour < ?").bind(1, hourCutoff).run() &&
           statement("DELETE FROM connections WHERE time < ?")
               .bind(1, toMillis(cutoffs.connectionsBefore))
               .run();
}

std::vector<HistorySample> SqliteHistoryDatabase::samples(Date from, Date to) {
    std::vector<HistorySample> out;
    openForReading();
    if (!db_) return out;
    Statement& s = statement(
        "SELECT time, cpu, cpu_hotspot, gpu, ssd, battery, system_power, fans FROM samples"
        " WHERE time BETWEEN ? AND ? ORDER BY time");
    // BETWEEN includes both ends, so a sample exactly at `from` or `to` is returned.
    s.bind(1, toMillis(from)).bind(2, toMillis(to));
    while (s.step() == SQLITE_ROW) {
        HistorySample h;
        h.date = fromMillis(s.integer(0));
        h.cpu = loaded(s, 1, 10);
        h.cpuHotspot = loaded(s, 2, 10);
        h.gpu = loaded(s, 3, 10);
        h.ssd = loaded(s, 4, 10);
        h.battery = loaded(s, 5, 10);
        h.systemPower = loaded(s, 6, 10);
        h.fans = decodeFans(s.blob(7));
        out.push_back(std::move(h));
    }
    s.reset();
    return out;
}

std::vector<MinutePoint> SqliteHistoryDatabase::minutes(const std::string& series, Date from, Date to) {
    std::vector<MinutePoint> out;
    openForReading();
    if (!db_) return out;
    // Does not create the series: a reader's connection cannot write, and an unknown name just has
    // no points.
    const auto id = seriesId(series, false);
    if (!id) return out;
    const long long firstMinute = minuteOf(from), lastMinute = minuteOf(to);
    const int scale = HistorySeries::storedScale(series);
    Statement& s =
        statement("SELECT hour, data FROM minutes WHERE series = ? AND hour BETWEEN ? AND ? ORDER BY hour");
    // The query picks whole hours and the loop below trims them. Minutes 130 to 250 select hours 2
    // to 4, which hold minutes 120 to 299.
    s.bind(1, *id).bind(2, hourOfMinute(firstMinute)).bind(3, hourOfMinute(lastMinute));
    while (s.step() == SQLITE_ROW) {
        const long long hour = s.integer(0);
        const auto block = HourBlock::decode(s.blob(1), scale);
        // A block that cannot be decoded leaves a gap of an hour and does not end the query.
        if (!block) continue;
        for (int m = 0; m < 60; ++m) {
            const long long minute = hour * 60 + m;
            const auto& stats = block->minute(m);
            // Skips minutes without data as well as those of the first and last hour that lie
            // outside the range.
            if (!stats || minute < firstMinute || minute > lastMinute) continue;
            out.push_back({minuteStart(minute), stats->min, stats->mean, stats->max});
        }
    }
    s.reset();
    return out;
}

std::vector<ConnectionReading> SqliteHistoryDatabase::connections(Date from, Date to) {
    std::vector<ConnectionReading> out;
    openForReading();
    if (!db_) return out;
    Statement& s = statement(
        "SELECT time, link, median_ms, jitter_ms, loss_percent FROM connections WHERE time BETWEEN ? AND ?"
        " ORDER BY time");
    s.bind(1, toMillis(from)).bind(2, toMillis(to));
    while (s.step() == SQLITE_ROW) {
        ConnectionReading r;
        r.date = fromMillis(s.integer(0));
        r.link = s.text(1);
        // NULL leaves the field as ConnectionReading sets it up, where real() would give 0, a
        // perfect latency.
        if (!s.isNull(2)) r.stats.medianMs = s.real(2);
        if (!s.isNull(3)) r.stats.jitterMs = s.real(3);
        r.stats.lossPercent = s.real(4);
        out.push_back(std::move(r));
    }
    s.reset();
    return out;
}

std::vector<std::string> SqliteHistoryDatabase::seriesNames() {
    std::vector<std::string> out;
    openForReading();
    if (!db_) return out;
    Statement& s = statement("SELECT name FROM series ORDER BY name");
    while (s.step() == SQLITE_ROW) out.push_back(s.text(0));
    // Ends the read if the loop stopped on an error, so the cached statement can be used again.
    s.reset();
    return out;
}

}  // namespace kestrune
