// The history file on disk: a simulated month, minute statistics read back, and every way a file can
// be unusable. Real SQLite files in a scratch folder; time from a manual clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/history/history_accumulator.h"
#include "fakes/manual_clock.h"
#include "platform/history/sqlite_history_database.h"
#include "support/scratch_dir.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using OpenState = HistoryDatabase::OpenState;

// Gives "ok" for an intact file, otherwise the first problem reported or SQLite's error text.
// Opening read-only keeps a missing file missing; a newly created empty one would pass the check.
std::string quickCheck(const fs::path& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
        const int rc = sqlite3_step(s);
        // Copied into a std::string here because finalizing the statement frees the column's text.
        result =
            rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : sqlite3_errstr(rc);
        sqlite3_finalize(s);
    }
    // SQLite usually hands back a handle even when opening fails, so the close runs on both paths.
    sqlite3_close(db);
    return result;
}

void runSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::uintmax_t fileSizes(const fs::path& db) {
    std::uintmax_t total = 0;
    // With a write-ahead log, committed rows can wait in the -wal file, so the main file alone
    // would understate the space used.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path p = db;
        p += suffix;
        std::error_code ec;
        if (fs::exists(p, ec)) total += fs::file_size(p);
    }
    return total;
}

// One sixty-sensor machine's minute, as the recorder would hand it over, starting at `minute`.
void addMinute(HistoryBatch& batch, long long minute, int sensors) {
    // Swings between 25 and 55 and depends only on the minute and the index, so each run writes
    // the same rows while sensors stay out of step with each other.
    auto wave = [](long long m, int i) { return 40.0 + 15.0 * std::sin(static_cast<double>(m) / 37.0 + i); };
    // Thirty samples two seconds apart, the last at second 58. Tests lean on these numbers: at s =
    // 29 the fans read 2429 and 2629.
    for (int s = 0; s < 30; ++s) {
        HistorySample h;
        h.date = Date::fromUnixSeconds(static_cast<double>(minute) * 60 + s * 2);
        h.cpu = wave(minute, 0) + s * 0.1;
        h.cpuHotspot = *h.cpu + 8;
        h.gpu = wave(minute, 1);
        h.ssd = wave(minute, 2);
        h.battery = 31.5;
        h.systemPower = 12.3;
        h.fans = {{0, 2400 + s}, {1, 2600 + s}};
        batch.samples.push_back(h);
    }
    // A fixed spread round the mean. Fan 1's mean of 2615 gives 2613.5 and 2617.5, the halves
    // whose rounding the month test checks.
    auto stats = [](double mean) { return MinuteStats{mean - 1.5, mean, mean + 2.5, 30}; };
    for (const auto& name : HistorySeries::temperatureSummaries())
        batch.minutes.push_back({name, minute, stats(45)});
    batch.minutes.push_back({HistorySeries::systemPower, minute, stats(12.3)});
    batch.minutes.push_back({HistorySeries::fan(0), minute, stats(2415)});
    batch.minutes.push_back({HistorySeries::fan(1), minute, stats(2615)});
    for (int i = 0; i < sensors; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "T%03d", i);
        batch.minutes.push_back({HistorySeries::sensor(key), minute, stats(wave(minute, i))});
    }
    for (int s = 0; s < 2; ++s) {
        ConnectionReading r{
            "Wi-Fi", {23.0 + s, 2.0, 0.0}, Date::fromUnixSeconds(static_cast<double>(minute) * 60 + s * 30)};
        if (minute % 600 == 0) r.stats = {std::nullopt, std::nullopt, 100.0};
        batch.connections.push_back(r);
    }
}

TEST(HistoryFile, AMonthOfASixtySensorMachineStaysSmallAndIsPruned) {
    ScratchDir dir;
    test::ManualClock clock;
    const fs::path path = dir / "history.sqlite";
    SqliteHistoryDatabase db(path, clock);
    ASSERT_EQ(db.open().state, OpenState::opened);

    // 31 days, so the 30-day limit has cut in for a whole day. One transaction per three simulated hours
    // keeps the test quick (each commit is synced); the rows and the pruning are those of one a minute.
    const long long firstMinute = 29'000'040;  // 2025-02-20 15:00 UTC, on the hour
    const long long minutes = 31LL * 24 * 60;
    std::uintmax_t largest = 0;
    // 44,640 minutes in steps of 180 make 248 writes. Each passes the cutoffs for the moment its
    // batch ends, so old rows are pruned while new ones arrive.
    for (long long m = firstMinute; m < firstMinute + minutes; m += 180) {
        HistoryBatch batch;
        for (long long k = m; k < m + 180; ++k) addMinute(batch, k, 60);
        const Date now = Date::fromUnixSeconds(static_cast<double>(m + 180) * 60);
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(now)), std::nullopt);
        // Measured after each write, because the file and its log together may be larger midway
        // than at the end.
        largest = std::max(largest, fileSizes(path));
    }
    const Date end = Date::fromUnixSeconds(static_cast<double>(firstMinute + minutes) * 60);
    const Date dayAgo{end.secondsSinceReferenceDate - 24 * 3600};
    const Date monthAgo{end.secondsSinceReferenceDate - 30 * 24 * 3600};

    std::printf("history file after 31 days: %.1f MB (largest %.1f MB)\n", fileSizes(path) / 1e6,
                largest / 1e6);
    EXPECT_LT(largest, 50'000'000u);

    const auto samples = db.samples(Date::distantPast(), end);
    // Raw samples last one day: 30 a minute are 1800 an hour and 43,200 in 24 hours. Minute rows
    // and connection readings last 30 days.
    ASSERT_EQ(samples.size(), 24u * 1800);
    EXPECT_GE(samples.front().date, dayAgo);
    EXPECT_EQ(samples.back().fans, (std::vector<std::pair<int, double>>{{0, 2429}, {1, 2629}}));
    EXPECT_DOUBLE_EQ(*samples.back().battery, 31.5);

    const auto sensor = db.minutes("sensor:T059", Date::distantPast(), end);
    ASSERT_EQ(sensor.size(), 30u * 24 * 60);  // whole hours older than 30 days are gone
    EXPECT_EQ(sensor.front().start, monthAgo);
    // Fans are kept in whole rpm: 2613.5 and 2617.5 round away from zero.
    EXPECT_EQ(db.minutes("fan1", monthAgo, end).back(),
              (MinutePoint{minuteStart(firstMinute + minutes - 1), 2614, 2615, 2618}));

    const auto readings = db.connections(Date::distantPast(), end);
    EXPECT_EQ(readings.size(), 30u * 24 * 60 * 2);
    EXPECT_GE(readings.front().date, monthAgo);
    // Five temperature summaries, system power, two fans and sixty sensors: 68 series.
    EXPECT_EQ(db.seriesNames().size(), 5u + 1 + 2 + 60);
    EXPECT_EQ(quickCheck(path), "ok");
}

TEST(HistoryFile, MinuteStatisticsReadBackAsTheHandTableSays) {
    ScratchDir dir;
    test::ManualClock clock;
    SqliteHistoryDatabase db(dir / "history.sqlite", clock);
    ASSERT_EQ(db.open().state, OpenState::opened);

    // Two batches that split minute 1000 (and its hour) between them, as one a minute does.
    HistoryAccumulator acc;
    auto add = [&acc](double t, double cpu, double tp) {
        acc.add(Snapshot(Date::fromUnixSeconds(t), {{"Tp01", tp}, {"Tp02", cpu * 2 - tp}}), {{0, 1000, 0, 0}},
                3.0);
    };
    const auto cutoffs = HistoryRetention::cutoffs(Date::fromUnixSeconds(60000));
    add(60000, 40.0, 38.0);
    add(60002, 41.0, 39.0);
    ASSERT_EQ(db.write(acc.take(), cutoffs), std::nullopt);
    // Minute 1000 gets its third sample after the first two were written, so the stored row must
    // be merged by count. For cpu, 40.5 over two samples and 45 over one give (81 + 45) / 3 =
    // 42.0; averaging the two means would give 42.75.
    add(60004, 45.0, 41.0);
    add(60060, 50.0, 50.0);
    ASSERT_EQ(db.write(acc.take(), cutoffs), std::nullopt);

    const Date from = Date::fromUnixSeconds(0), to = Date::fromUnixSeconds(1e6);
    // cpu = mean(Tp01, Tp02); Tp02 = 2 cpu - Tp01: 42, 43, 49, 50.
    struct Row {
        const char* series;
        std::vector<MinutePoint> expected;
    };
    // Temperature means come back to a tenth: for Tp01, 118 / 3 = 39.33 reads as 39.3. A series
    // that was never recorded, here gpu, is an empty list and not an error.
    const std::vector<Row> hand{
        {"cpu", {{minuteStart(1000), 40.0, 42.0, 45.0}, {minuteStart(1001), 50.0, 50.0, 50.0}}},
        {"sensor:Tp01", {{minuteStart(1000), 38.0, 39.3, 41.0}, {minuteStart(1001), 50.0, 50.0, 50.0}}},
        {"sensor:Tp02", {{minuteStart(1000), 42.0, 44.7, 49.0}, {minuteStart(1001), 50.0, 50.0, 50.0}}},
        {"fan0", {{minuteStart(1000), 1000, 1000, 1000}, {minuteStart(1001), 1000, 1000, 1000}}},
        {"gpu", {}},
    };
    for (const Row& r : hand) {
        SCOPED_TRACE(r.series);
        EXPECT_EQ(db.minutes(r.series, from, to), r.expected);
    }
    // The lower bound is inclusive: minute 1001 itself is returned.
    EXPECT_EQ(db.minutes("cpu", minuteStart(1001), to).size(), 1u);
    EXPECT_EQ(db.samples(from, to).size(), 4u);
}

TEST(HistoryFile, SurvivesAWriterKilledMidBatch) {
    ScratchDir dir;
    const fs::path path = dir / "history.sqlite";
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The writer: large batches back to back, so the kill most likely lands inside a transaction.
        close(pipeFds[0]);
        test::ManualClock clock;
        SqliteHistoryDatabase db(path, clock);
        // _exit ends the child without running the exit handlers it inherited from the test
        // process. The codes 3, 4 and 5 tell the parent which step failed.
        if (db.open().state != OpenState::opened) _exit(3);
        for (long long m = 29'000'000;; m += 30) {
            HistoryBatch batch;
            for (long long k = m; k < m + 30; ++k) addMinute(batch, k, 60);
            // Cutoffs taken at time zero lie before all the rows, so nothing is pruned and the
            // sample count stays a multiple of the batch size.
            if (db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0)))) _exit(4);
            // Sent only after write() has returned without an error, so each byte the parent reads
            // stands for one committed batch.
            if (write(pipeFds[1], "w", 1) != 1) _exit(5);
        }
    }
    // The parent has to drop its own write end, or read() would wait forever if the writer died
    // early.
    close(pipeFds[1]);
    char c;
    int commits = 0;
    while (commits < 3 && read(pipeFds[0], &c, 1) == 1) ++commits;
    usleep(20'000);
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been waited for, its file locks are gone and the file can be opened
    // without contention.
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    ASSERT_EQ(commits, 3);

    test::ManualClock clock;
    SqliteHistoryDatabase db(path, clock);
    EXPECT_EQ(db.open().state, OpenState::opened);  // not set aside: nothing was damaged
    EXPECT_EQ(quickCheck(path), "ok");
    // Whole batches only: every committed one is there, the one in flight is not half there.
    const auto samples = db.samples(Date::distantPast(), Date::fromUnixSeconds(1e12));
    EXPECT_GE(samples.size(), 3u * 30 * 30);
    // A batch is 30 minutes of 30 samples, 900 rows. A remainder would mean that part of a
    // transaction had survived the kill.
    EXPECT_EQ(samples.size() % (30 * 30), 0u);
}

TEST(HistoryFile, AnUnusableFileIsSetAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* asideKind;
        const char* says;
    };
    // Its database closes when this returns, so a case can then change the file through plain SQL
    // or raw bytes.
    auto ours = [](const fs::path& p) {
        test::ManualClock clock;
        SqliteHistoryDatabase db(p, clock);
        ASSERT_EQ(db.open().state, OpenState::opened);
        HistoryBatch batch;
        for (long long m = 29'000'000; m < 29'000'000 + 600; ++m) addMinute(batch, m, 60);
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0))), std::nullopt);
    };
    const std::vector<Case> cases{
        {"not a database", [](const fs::path& p) { std::ofstream(p) << std::string(8192, 'x'); }, "foreign",
         "was not a Kestrune history"},
        {"another program's database",
         [](const fs::path& p) {
             runSql(p, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me');");
         },
         "foreign", "was not a Kestrune history"},
        {"a newer schema",
         [ours](const fs::path& p) {
             ours(p);
             runSql(p, "PRAGMA user_version = 7;");
         },
         "newer", "from a newer version"},
        {"damaged pages",
         [ours](const fs::path& p) {
             ours(p);
             // Moves the log's pages into the main file and empties the log; otherwise intact
             // copies in the log could hide the damage done below.
             runSql(p, "PRAGMA wal_checkpoint(TRUNCATE);");
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // The junk covers bytes 12,288 to 28,671, which are pages 4 to 7 at 4096 bytes a
             // page. Page 1, with the file header and the version, stays whole, so the file counts
             // as a damaged history and not as a foreign file.
             f.seekp(4096 * 3);
             const std::string junk(4096 * 4, '\x5a');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         },
         "corrupt", "was damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path path = dir / "history.sqlite";
        c.make(path);
        test::ManualClock clock;
        // The stamp in the set-aside name comes from this clock, which is what lets the test
        // predict the exact name.
        clock.date = Date::fromUnixSeconds(1'765'800'000);  // 2025-12-15 12:00:00 UTC
        SqliteHistoryDatabase db(path, clock);
        const auto result = db.open();
        EXPECT_EQ(result.state, OpenState::replaced);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        const std::string asideName = std::string("history.sqlite.") + c.asideKind + "-20251215T120000Z";
        EXPECT_NE(result.message.find(asideName), std::string::npos) << result.message;
        EXPECT_TRUE(fs::exists(dir / asideName));
        // The new file works and is ours.
        HistoryBatch batch;
        addMinute(batch, 29'000'000, 2);
        EXPECT_EQ(db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0))), std::nullopt);
        // Just the one minute written above: none of the 18,000 samples that ours() stored has
        // come over into the new file.
        EXPECT_EQ(db.samples(Date::distantPast(), Date::fromUnixSeconds(1e12)).size(), 30u);
        EXPECT_EQ(quickCheck(path), "ok");
        // Opening it again changes nothing.
        SqliteHistoryDatabase again(path, clock);
        EXPECT_EQ(again.open().state, OpenState::opened);
    }
}

// Runs `body` in a child with a mount namespace of its own, where `dir` is a tmpfs mounted with
// `options` (and remounted read-only with `readOnly`). Returns the body's text, or why it could not run.
std::optional<std::string> inPrivateMount(const fs::path& dir, const char* options, bool readOnly,
                                          const std::function<std::string()>& body) {
    // An empty optional means the caller should skip. A failed set-up step comes back as text
    // instead, and so fails the caller's comparison.
    if (geteuid() != 0) return std::nullopt;
    int fds[2];
    if (pipe(fds) != 0) return "pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // say() does not return, so each step below runs only if those before it succeeded, and
        // the child never goes on into the rest of the test program.
        auto say = [&](const std::string& text) {
            (void)!write(fds[1], text.data(), text.size());
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0) say("unshare failed");
        // Where / is a shared mount, the tmpfs would otherwise spread back to the host. Kept
        // private, it disappears with the child's namespace, so nothing has to be unmounted.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) say("make / private failed");
        if (mount("none", dir.c_str(), "tmpfs", 0, options) != 0) say("tmpfs failed");
        // Has to come before the read-only remount, after which no folder could be created.
        fs::create_directories(dir / "kestrune");
        if (readOnly && mount("none", dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            say("remount failed");
        say(body());
    }
    // The read loop ends only when no write end is open any more, the parent's own included.
    close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return out;
}

TEST(HistoryFile, AReadOnlyFolderOrAFullDiskIsAnErrorValueNotACrash) {
    ScratchDir dir;
    const fs::path path = dir / "kestrune" / "history.sqlite";
    auto readOnly = inPrivateMount(dir.path(), "size=1m", true, [&] {
        test::ManualClock clock;
        SqliteHistoryDatabase db(path, clock);
        const auto r = db.open();
        return std::string(r.state == OpenState::unavailable ? "unavailable: " : "opened: ") + r.message;
    });
    if (!readOnly) GTEST_SKIP() << "needs root for a mount namespace";
    // The folder itself exists, so the error is about writing: it names the folder, not the
    // database file, and ends in the system's reason.
    EXPECT_EQ(*readOnly,
              "unavailable: cannot write to " + (dir / "kestrune").string() + ": Read-only file system");

    auto full = inPrivateMount(dir.path(), "size=256k", false, [&] {
        test::ManualClock clock;
        SqliteHistoryDatabase db(path, clock);
        if (db.open().state != OpenState::opened) return std::string("did not open");
        std::string error;
        int written = 0;
        // A failed write breaks out before ++written, so the counter holds committed batches only.
        // If the disk never filled, the loop would stop at 1000 with an empty error and the final
        // comparison would fail.
        for (long long m = 29'000'000; written < 1000; m += 10, ++written) {
            HistoryBatch batch;
            for (long long k = m; k < m + 10; ++k) addMinute(batch, k, 60);
            if (auto e = db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0)))) {
                error = *e;
                break;
            }
        }
        // Reading has to go on working with the disk full. Ten minutes of 30 samples make 300 rows
        // a batch, so a partly kept batch would break the equality.
        const auto kept = db.samples(Date::distantPast(), Date::fromUnixSeconds(1e12)).size();
        return error +
               "; whole batches kept: " + (kept == static_cast<std::size_t>(written) * 300 ? "yes" : "no") +
               "; " + quickCheck(path);
    });
    EXPECT_EQ(*full, "the disk is full; whole batches kept: yes; ok");
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Returns -1 when the version cannot be read, which differs from SQLite's default of 0. It goes
// through SQLite directly and read-only, so looking at the file cannot set off the upgrade.
long long userVersion(const fs::path& path) {
    sqlite3* db = nullptr;
    long long version = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
        if (s && sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return version;
}

// A file an earlier version wrote keeps hwmon sensors under keys it made up; the upgrade renames each to
// its sensor's identity, in one transaction with the version, and only once it knows what the keys
// meant: a start on a simulated machine writes into the file as it is and leaves the upgrade to later.
TEST(HistoryFile, AnEarlierVersionsSeriesGoOnUnderTheirSensorsIdentities) {
    ScratchDir dir;
    const fs::path path = dir / "history.sqlite";
    test::ManualClock clock;
    const long long minute = 29'000'000;
    {
        // Lives only to the end of its block, so the database is closed before the next step opens
        // or alters the file.
        SqliteHistoryDatabase db(path, clock);
        ASSERT_EQ(db.open().state, OpenState::opened);
        HistoryBatch batch;
        batch.minutes = {{"sensor:TH00", minute, {35, 35, 35, 30}},
                         {"sensor:TC0P", minute, {50, 50, 50, 30}}};
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0))), std::nullopt);
    }
    // Only the version number is turned back; the tables stay as the current code created them.
    runSql(path, "PRAGMA user_version = 1;");
    const Date from = minuteStart(minute), to = minuteStart(minute + 10);
    {
        SqliteHistoryDatabase db(path, clock);  // nothing known of the machine's keys
        ASSERT_EQ(db.open().state, OpenState::opened);
        HistoryBatch batch;
        batch.minutes = {{"sensor:TC0P", minute + 1, {51, 51, 51, 30}}};
        ASSERT_EQ(db.write(batch, HistoryRetention::cutoffs(Date::fromUnixSeconds(0))), std::nullopt);
    }
    EXPECT_EQ(userVersion(path), 1);
    {
        SqliteHistoryDatabase db(path, clock);
        // Has to come before open(), which does the renaming. TC0P is not in the map and so keeps
        // its name.
        db.renameSensors({{"TH00", "nvme@0000:e1:00.0/temp1"}});
        ASSERT_EQ(db.open().state, OpenState::opened);
        const auto names = db.seriesNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "sensor:TH00"), 0);
        ASSERT_EQ(db.minutes("sensor:nvme@0000:e1:00.0/temp1", from, to).size(), 1u);
        EXPECT_EQ(db.minutes("sensor:nvme@0000:e1:00.0/temp1", from, to)[0].mean, 35);
        // One point comes from the first block, the other was written while the file still said
        // version 1.
        EXPECT_EQ(db.minutes("sensor:TC0P", from, to).size(), 2u);  // a controller's key is its identity
    }
    EXPECT_EQ(userVersion(path), SqliteHistoryDatabase::schemaVersion);
    EXPECT_EQ(quickCheck(path), "ok");
}

}  // namespace
}  // namespace kestrune
