/*
 * Exercises the SQLite-backed preference store against real files in temporary folders. The usual
 * path is to open a store, change and commit values, destroy it, then open a second one on the
 * same folder, so that the values compared come from disk and not from memory. Other tests first
 * put raw bytes, foreign tables or blocked folders in place and check what opening makes of them.
 * Where messages from opening matter, the log capture has to exist before the store does.
 * Permission tests run their store in a forked child that has given up root.
 */
#include "platform/storage/SqlitePrefBackend.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>

namespace lap {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::unique_ptr<PrefStore> OpenStore(const fs::path& dir) {
    auto store = std::make_unique<PrefStore>(SqlitePrefBackend::Open(dir));
    // With no wait between attempts, a commit made right after a fault is lifted is tried at once.
    // The tests that expect Written on that very commit depend on it.
    store->setRetryInterval(0.0);
    return store;
}

// The cast is unchecked, so the store must have been built on a SqlitePrefBackend, as OpenStore
// does.
SqlitePrefBackend& Backend(PrefStore& s) { return *static_cast<SqlitePrefBackend*>(s.backend()); }

// Runs SQL on a file with a separate connection (sets up damaged or foreign files).
void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ only returns from this helper. The calling test runs on, although it is marked as
    // failed.
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message pointer stays null when the SQL succeeds, and streaming a null char pointer is
    // not allowed, hence the fallback to an empty string.
    EXPECT_EQ(rc, SQLITE_OK) << (err != nullptr ? err : "") << " in " << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

// The error_code overload does not throw, so a missing file counts as 0 bytes. Callers therefore
// can't tell a missing file from an empty one.
uintmax_t SizeOr0(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

TEST(SqlitePrefBackend, ValuesRoundTripExactly) {
    TempDir dir;
    struct FloatCase {
        const char* key;
        float value;
    };
    const FloatCase floats[] = {
        {"zero", 0.0f},
        {"negativeZero", -0.0f},
        {"tenth", 0.1f},
        {"third", 1.0f / 3.0f},
        {"smallestDenormal", std::numeric_limits<float>::denorm_min()},
        {"max", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"nanWithPayload", std::bit_cast<float>(0x7fa12345u)},
        {"negativeNan", std::bit_cast<float>(0xffc00001u)},
    };
    const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    // The explicit length 10 (3 + 1 + 6 characters) keeps the embedded NUL and what follows it.
    // Building the string from the bare literal would stop after "nul".
    const std::string strings[] = {"", "Buttons", "caf\xc3\xa9 \xe2\x9c\x93", std::string("nul\0inside", 10),
                                   std::string(5000, 'x'), "quote ' and \"double\""};
    {
        auto s = OpenStore(dir.path());
        for (const FloatCase& c : floats) s->SetFloat(c.key, c.value);
        for (size_t i = 0; i < std::size(ints); ++i) s->SetInt("int" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(strings); ++i) s->SetString("str" + std::to_string(i), strings[i]);
        ASSERT_EQ(s->Commit(), CommitResult::Written);
    }
    auto s = OpenStore(dir.path());
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(s->TypeOf(c.key), PrefType::Float);
        // Compares bits, not values: a NaN is unequal even to itself, and -0.0f == 0.0f would hide
        // a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(s->GetFloat(c.key)), std::bit_cast<uint32_t>(c.value));
    }
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(s->GetInt("int" + std::to_string(i)), ints[i]);
    for (size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(s->GetString("str" + std::to_string(i)), strings[i]);
    // 10 floats, 5 ints and 6 strings make 21 keys, so the reload may neither drop one nor bring
    // in an extra one.
    EXPECT_EQ(s->size(), std::size(floats) + std::size(ints) + std::size(strings));
}

TEST(SqlitePrefBackend, NothingIsWrittenWhenNothingChanged) {
    TempDir dir;
    auto s = OpenStore(dir.path());
    s->SetInt("CurrentCar", 1);
    s->SetString("ControlMode", "Buttons");
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    const fs::path wal = dir / "prefs.db-wal";
    const auto walSize = SizeOr0(wal);
    const auto mainSize = SizeOr0(dir / "prefs.db");
    // Guards the comparisons below: if the log were missing, SizeOr0 would give 0 before and
    // after, and "unchanged" would prove nothing.
    ASSERT_GT(walSize, 0u);
    // Taken after the first commit, so the later checks measure only what the repeated writes add.
    const auto before = Backend(*s).stats();
    for (int frame = 0; frame < 20; ++frame) {
        s->SetInt("CurrentCar", 1);  // the menu's per-frame write of an unchanged value
        s->SetString("ControlMode", "Buttons");
        EXPECT_EQ(s->Commit(), CommitResult::NothingToDo);
    }
    EXPECT_EQ(Backend(*s).stats().transactions, before.transactions);
    EXPECT_EQ(SizeOr0(wal), walSize);
    EXPECT_EQ(SizeOr0(dir / "prefs.db"), mainSize);

    s->SetInt("CurrentCar", 2);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_EQ(Backend(*s).stats().transactions, before.transactions + 1);
    // One row, not two: ControlMode was set many times but never to a different value, so only
    // CurrentCar is written.
    EXPECT_EQ(Backend(*s).stats().rowChanges, before.rowChanges + 1);
    EXPECT_GT(SizeOr0(wal), walSize);
}

TEST(SqlitePrefBackend, OneTransactionPerCommitWithExactlyTheChanges) {
    TempDir dir;
    auto s = OpenStore(dir.path());
    for (int i = 0; i < 10; ++i) s->SetInt("k" + std::to_string(i), i);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    auto before = Backend(*s).stats();
    // Exactly 1 here also means that whatever opening does to set up the file is not counted in
    // these statistics.
    EXPECT_EQ(before.transactions, 1u);
    EXPECT_EQ(before.rowChanges, 10u);

    s->SetInt("k1", 100);
    s->DeleteKey("k2");
    s->SetString("k3", "now a string");
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_EQ(Backend(*s).stats().transactions, 2u);
    // The counters run on over the backend's life: 10 earlier rows plus one update, one delete and
    // one change of type make 13. Turning k3 from an int into a string counts as a single row
    // change.
    EXPECT_EQ(Backend(*s).stats().rowChanges, 13u);

    // The clear and the write after it have to land in the same transaction. Ten keys less the
    // deleted k2 leave 9 rows to clear, so the total goes from 13 to 23.
    s->DeleteAll();
    s->SetInt("funds:mymoney", 5);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_EQ(Backend(*s).stats().transactions, 3u);
    EXPECT_EQ(Backend(*s).stats().rowChanges, 13u + 9u + 1u);  // 9 rows cleared, 1 written
    s.reset();

    auto again = OpenStore(dir.path());
    EXPECT_EQ(again->size(), 1u);
    EXPECT_EQ(again->GetInt("funds:mymoney"), 5);
}

TEST(SqlitePrefBackend, FileUsesWalAndTheDocumentedSchema) {
    TempDir dir;
    {
        auto s = OpenStore(dir.path());
        s->SetInt("i", -3);
        s->SetFloat("f", 1.5f);
        s->SetString("s", "x");
        s->Commit();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "prefs.db").string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // typeof(value) shows the storage class SQLite really used, which can differ from what the
    // type column claims.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), value FROM prefs ORDER BY key", -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        // Each column is followed by a space, which is why the expected rows end in one. Integers
        // come back as decimal text.
        for (int c = 0; c < 4; ++c) row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + " ";
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    // A float is stored as the integer value of its bit pattern: 1.5f is 0x3FC00000, which is
    // 1069547520. This is what lets NaN payloads and negative zero survive a round trip.
    EXPECT_EQ(rows, (std::vector<std::string>{"f float integer 1069547520 ", "i int integer -3 ", "s string text x "}));
    // WAL mode is recorded in the database file itself, so a separate connection that never asked
    // for it still reports it.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// --- damaged files ------------------------------------------------------------------------------

struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything. Each gets the
    // folder and must leave a prefs.db in it before a store is opened there.
    void (*make)(const fs::path& dir);
};

// Only the main file is read, so the store must be flushed and closed first, or rows could still
// sit in the log. Each row holds a 200-character value, so 200 rows give at least 40,000 bytes,
// enough for a cut in half to lose real content.
std::string ValidDatabaseBytes(const TempDir& scratch, int rows) {
    {
        auto s = OpenStore(scratch.path());
        for (int i = 0; i < rows; ++i) s->SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
        s->CommitAndFlush();
    }
    return test::ReadFile(scratch / "prefs.db");
}

const DamageCase kDamage[] = {
    {"garbage bytes",
     [](const fs::path& d) {
         std::string bytes(8192, '\0');
         // A fixed pattern, the same on every run: it starts 13, 151, 38 and so lacks the text
         // header every SQLite file begins with.
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919u + 13u) % 251u);
         test::WriteFile(d / "prefs.db", bytes);
     }},
    {"text file", [](const fs::path& d) { test::WriteFile(d / "prefs.db", "CurrentCar=3\nGameMode=Easy\n"); }},
    {"truncated to half",
     [](const fs::path& d) {
         TempDir scratch;
         const std::string full = ValidDatabaseBytes(scratch, 200);
         test::WriteFile(d / "prefs.db", full.substr(0, full.size() / 2));
     }},
    {"truncated inside the first page",
     [](const fs::path& d) {
         TempDir scratch;
         const std::string full = ValidDatabaseBytes(scratch, 200);
         // 1000 bytes still include SQLite's complete 100-byte header, so the start of the file
         // looks right and the damage only shows further on.
         test::WriteFile(d / "prefs.db", full.substr(0, 1000));
     }},
    {"another program's database", [](const fs::path& d) { Sql(d / "prefs.db", "CREATE TABLE notes(id, body); INSERT INTO notes VALUES(1, 'x');"); }},
    {"our id but a newer schema",
     [](const fs::path& d) {
         // The table is the expected one and only the version is ahead. Such a file must be set
         // aside rather than opened, even though its columns would fit.
         Sql(d / "prefs.db",
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;"
             "PRAGMA application_id = 1279348812; PRAGMA user_version = 2;");
     }},
    {"our id but other columns",
     [](const fs::path& d) {
         // Here both the id and the version match, so those two numbers alone must not be enough
         // for a file to be accepted.
         Sql(d / "prefs.db", "CREATE TABLE prefs(name, v); PRAGMA application_id = 1279348812; PRAGMA user_version = 1;");
     }},
    {"damaged with stale -wal and -shm",
     [](const fs::path& d) {
         test::WriteFile(d / "prefs.db", std::string(4096, 'z'));
         test::WriteFile(d / "prefs.db-wal", "not a log");
         test::WriteFile(d / "prefs.db-shm", std::string(100, '\1'));
     }},
};

TEST(SqlitePrefBackend, DamagedFileIsMovedAsideLoggedAndTheGameStartsFresh) {
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir.path());
        // The bytes have to be read before the store is opened, because opening renames this file
        // and puts a new one in its place.
        const std::string original = test::ReadFile(dir / "prefs.db");
        const bool hadWal = fs::exists(dir / "prefs.db-wal");
        const std::string originalWal = hadWal ? test::ReadFile(dir / "prefs.db-wal") : std::string();
        LogCapture log;
        auto s = OpenStore(dir.path());
        const fs::path aside = Backend(*s).movedAsideTo();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(aside.parent_path(), dir.path());
        EXPECT_TRUE(aside.filename().string().starts_with("prefs.db.broken-")) << aside;
        // Checks the length only: prefix plus date and time is 31 characters. With nothing else
        // set aside in this folder, the name carries no extra suffix.
        EXPECT_EQ(aside.filename().string().size(), std::string("prefs.db.broken-20240131-235959").size()) << aside;
        EXPECT_TRUE(test::ReadFile(aside) == original);  // kept byte for byte
        const fs::path asideWal(aside.string() + "-wal");
        if (hadWal)
            EXPECT_EQ(test::ReadFile(asideWal), originalWal);
        else  // opening a WAL-mode file to check it may leave an empty log beside it; it goes along
            EXPECT_TRUE(!fs::exists(asideWal) || fs::file_size(asideWal) == 0);
        EXPECT_TRUE(log.contains((dir / "prefs.db").string())) << log.text();
        EXPECT_TRUE(log.contains(aside.string())) << log.text();
        EXPECT_EQ(s->size(), 0u);

        // The fresh file works and keeps what the new run saves.
        s->SetInt("CurrentCar", 4);
        ASSERT_EQ(s->Commit(), CommitResult::Written);
        s.reset();
        auto again = OpenStore(dir.path());
        EXPECT_EQ(again->GetInt("CurrentCar"), 4);
        // The second open finds the file the first one created, so nothing may be moved aside
        // again.
        EXPECT_TRUE(Backend(*again).movedAsideTo().empty());
    }
}

TEST(SqlitePrefBackend, MovedAsideNameIsUniqueWithinTheSameSecond) {
    TempDir dir;
    std::vector<fs::path> asides;
    for (int i = 0; i < 3; ++i) {
        // The store of the previous round was destroyed at the end of the loop body, so this
        // overwrites the fresh database it left behind and gives each round its own recognisable
        // content.
        test::WriteFile(dir / "prefs.db", "garbage " + std::to_string(i) + std::string(600, '#'));
        LogCapture log;
        auto s = OpenStore(dir.path());
        asides.push_back(Backend(*s).movedAsideTo());
    }
    // Three damaged files in (almost certainly) the same second keep three different names, and
    // each still holds its own bytes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(test::ReadFile(asides[i]).starts_with("garbage " + std::to_string(i))) << asides[i];
        for (int j = 0; j < i; ++j) EXPECT_NE(asides[i], asides[j]);
    }
}

TEST(SqlitePrefBackend, EmptyFileIsAFreshDatabaseNotDamage) {
    TempDir dir;
    // SQLite treats a zero-length file as a valid, empty database, so there is nothing to preserve
    // and no reason to warn.
    test::WriteFile(dir / "prefs.db", "");
    LogCapture log;
    auto s = OpenStore(dir.path());
    EXPECT_TRUE(Backend(*s).movedAsideTo().empty());
    s->SetInt("a", 1);
    EXPECT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_FALSE(log.contains("damaged"));
}

TEST(SqlitePrefBackend, RowsOfTheWrongKindAreSkippedAndKeptInTheFile) {
    TempDir dir;
    {
        auto s = OpenStore(dir.path());
        s->SetInt("good", 1);
        s->Commit();
    }
    // Each row breaks a different rule: text where an int is due, 4294967296 (2^32) which does not
    // fit in 32 bits, -1 which is not accepted as a float's bits, and an unknown type name.
    Sql(dir / "prefs.db",
        "INSERT INTO prefs VALUES('intAsText', 'int', 'seven');"
        "INSERT INTO prefs VALUES('tooBig', 'int', 4294967296);"
        "INSERT INTO prefs VALUES('badFloat', 'float', -1);"
        "INSERT INTO prefs VALUES('odd', 'colour', 3);");
    LogCapture log;
    {
        auto s = OpenStore(dir.path());
        EXPECT_TRUE(Backend(*s).movedAsideTo().empty());
        EXPECT_EQ(s->GetInt("good"), 1);
        EXPECT_EQ(s->size(), 1u);
        EXPECT_TRUE(log.contains("skipped 4 unreadable value(s)")) << log.text();
        EXPECT_TRUE(log.contains("'intAsText'")) << log.text();
        s->SetInt("intAsText", 7);  // writing a skipped key replaces its row
        s->Commit();
    }
    LogCapture log2;
    auto s = OpenStore(dir.path());
    EXPECT_EQ(s->GetInt("intAsText"), 7);
    // Down from 4 to 3: the rewritten row is readable now, and the other three are still in the
    // file, so a commit leaves rows it could not load alone.
    EXPECT_TRUE(log2.contains("skipped 3 unreadable value(s)")) << log2.text();
}

// --- folders that cannot be used ------------------------------------------------------------------

TEST(SqlitePrefBackend, UnusableFolderKeepsValuesInMemoryAndSavesOnceItCan) {
    TempDir dir;
    // A regular file in the middle of the path stops the folder from being created even for root,
    // so unlike the permission tests this one needs no child process.
    const fs::path blocker = dir / "notAFolder";
    test::WriteFile(blocker, "a file where the data folder's parent should be");
    const fs::path dataDir = blocker / "lapline";
    LogCapture log;
    auto s = OpenStore(dataDir);
    EXPECT_FALSE(Backend(*s).isOpen());
    EXPECT_TRUE(log.contains(dataDir.string())) << log.text();
    s->SetInt("CurrentCar", 2);
    s->SetFloat("AxleSteerCon", 1.0f);
    for (int frame = 0; frame < 30; ++frame) {
        s->SetInt("frame", frame);
        EXPECT_EQ(s->Commit(), CommitResult::Failed);
    }
    // Said once, when the game started, and not again at each failed commit.
    EXPECT_EQ(log.count("cannot create the data folder"), 1) << log.text();
    EXPECT_EQ(log.count("could not save progress"), 0) << log.text();
    EXPECT_EQ(s->saveProblem(), "progress can't be saved: a file is in the way of the save folder");
    EXPECT_EQ(s->GetInt("CurrentCar"), 2);
    // Failed commits roll nothing back in memory: the last of the 30 values, 29, is still there.
    EXPECT_EQ(s->GetInt("frame"), 29);

    // The obstacle goes away: the next commit creates the folder and writes the whole store.
    fs::remove(blocker);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_TRUE(log.contains("again after"));
    s.reset();
    auto again = OpenStore(dataDir);
    EXPECT_EQ(again->GetInt("CurrentCar"), 2);
    EXPECT_EQ(again->GetFloat("AxleSteerCon"), 1.0f);
    EXPECT_EQ(again->GetInt("frame"), 29);
}

TEST(SqlitePrefBackend, FullDiskIsLoggedOnceRetriedAndLosesNothing) {
    TempDir dir;
    auto s = OpenStore(dir.path());
    s->SetInt("before", 1);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    LogCapture log;
    // Switched on only after the first commit, so the database already exists and the failure hits
    // a store that was working.
    Backend(*s).simulateFullDiskForTesting(true);
    // New rows with long values need new pages, which the capped file cannot grow.
    for (int frame = 0; frame < 10; ++frame) {
        s->SetString("big" + std::to_string(frame), std::string(3000, 'x'));
        EXPECT_EQ(s->Commit(), CommitResult::Failed);
    }
    EXPECT_EQ(log.count("could not save progress"), 1) << log.text();
    EXPECT_TRUE(log.contains("full")) << log.text();
    Backend(*s).simulateFullDiskForTesting(false);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    s.reset();
    auto again = OpenStore(dir.path());
    EXPECT_EQ(again->GetInt("before"), 1);
    // All ten values were set during commits that failed, so the single successful commit has to
    // carry everything still pending, not just the latest change.
    for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(again->GetString("big" + std::to_string(frame)).size(), 3000u);
}

// Runs `body` in a child process without root's right to write anywhere (as "nobody" when the
// tests run as root), so permission bits are obeyed. `body` returns "" or what went wrong.
std::string RunUnprivileged(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // The order matters: groups and group id must go while the process is still root, because
        // after setuid it no longer has the right to change them.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            result = "SKIP: cannot drop root here";
        if (result.empty()) result = body();
        // An empty string would put no bytes in the pipe, so success travels as "ok" and the
        // parent turns it back into "".
        if (result.empty()) result = "ok";
        (void)!write(fds[1], result.data(), result.size());
        close(fds[1]);
        // _exit leaves without running static destructors or exit handlers, which belong to the
        // parent's test run, and keeps the child from going on with the remaining tests.
        _exit(0);
    }
    // The parent must close its own copy of the write end, otherwise read never sees end of file
    // and the loop below hangs.
    close(fds[1]);
    std::string out;
    char buf[512];
    // The pipe is drained before waitpid. The other way round, a child with more output than the
    // pipe holds would block in write while the parent waited for it to exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child crashed: " + out;
    return out == "ok" ? "" : out;
}

TEST(SqlitePrefBackend, ReadOnlyFolderLoadsTheSaveKeepsChangesInMemoryAndDoesNotCrash) {
    TempDir dir;
    const fs::path data = dir / "data";
    {
        auto s = OpenStore(data);
        s->SetInt("CurrentLevelUnlocked", 5);
        s->SetString("GameMode", "Hard");
        s->Commit();
    }  // a clean close leaves no -wal beside the file
    // Gives the outer folder 0755, so that the unprivileged child can pass through it to reach the
    // data folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Done after the store is closed, since creating the save needs write access. Without the
    // write bit on the folder no file can be created, renamed or removed in it, so neither a log
    // nor a moved-aside copy can appear.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);  // 0555
    fs::permissions(data / "prefs.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // A failed EXPECT in the child would not fail the parent's test, so every check returns a
    // message that is sent back through the pipe.
    const std::string problem = RunUnprivileged([&]() -> std::string {
        LogCapture log;
        auto s = OpenStore(data);
        if (s->GetInt("CurrentLevelUnlocked") != 5 || s->GetString("GameMode") != "Hard")
            return "the save was not loaded read-only: " + log.text();
        s->SetInt("CurrentLevelUnlocked", 6);
        for (int frame = 0; frame < 10; ++frame) {
            s->SetInt("frame", frame);
            if (s->Commit() != CommitResult::Failed) return "a commit into a read-only folder reported success";
        }
        if (s->CommitAndFlush() != CommitResult::Failed) return "CommitAndFlush reported success";
        // Said once (at the start), as what it is: not damage.
        if (log.count("progress can't be saved: the save folder is read-only") != 1 || log.count("[warn]") != 1 ||
            log.contains("damaged"))
            return "expected one line saying the folder is read-only, got: " + log.text();
        if (s->saveProblem() != "progress can't be saved: the save folder is read-only")
            return "the player is told '" + s->saveProblem() + "'";
        if (s->GetInt("CurrentLevelUnlocked") != 6 || s->GetInt("frame") != 9) return "values were lost from memory";
        // prefs.db must be the only file left, which rules out a new -wal or -shm as well as a
        // copy moved aside.
        if (test::FileNames(data) != std::vector<std::string>{"prefs.db"}) return "the folder's files changed";
        return "";
    });
    // Has to come before the check for an empty result, or a machine where root can't be dropped
    // would report a failure instead of a skip.
    if (problem.starts_with("SKIP")) GTEST_SKIP() << problem << " (root ignores permission bits)";
    EXPECT_EQ(problem, "");
    // The file is untouched.
    auto s = OpenStore(data);
    // Still 5: the child's 6 lived only in its own memory and never reached the file.
    EXPECT_EQ(s->GetInt("CurrentLevelUnlocked"), 5);
}

TEST(SqlitePrefBackend, MissingFolderUnderReadOnlyParentRunsInMemory) {
    TempDir dir;
    // No one has the write bit here (0555), so the child can't create the data folder. The path
    // itself is fine, unlike in the test where a file blocks it.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path data = dir / "lapline";
    const std::string problem = RunUnprivileged([&]() -> std::string {
        LogCapture log;
        auto s = OpenStore(data);
        s->SetInt("a", 1);
        if (s->Commit() != CommitResult::Failed) return "commit reported success";
        if (s->GetInt("a") != 1) return "value lost";
        if (!log.contains(data.string())) return "log does not name the folder: " + log.text();
        return "";
    });
    if (problem.starts_with("SKIP")) GTEST_SKIP() << problem << " (root ignores permission bits)";
    EXPECT_EQ(problem, "");
    // Checked from the parent: the failed attempts must not leave a folder behind.
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
}  // namespace lap
