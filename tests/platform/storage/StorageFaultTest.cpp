// Faults of the disk and the folder around a good save, through the real SQLite backend: none of
// them may move the save aside, each is said once (in the log and in the line the player sees).
// When the save could be loaded, the next commit once the fault goes saves everything this run
// changed on top of it; when it could not, the run never writes over it.
#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "platform/storage/StorageSystem.h"
#include "tests/platform/storage/FailingVfs.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lap {
namespace {

namespace fs = std::filesystem;
using test::FailingVfs;
using test::TempDir;

std::unique_ptr<PrefStore> OpenStore(const fs::path& dir) {
    FailingVfs::Get();  // registered before its first use
    SqliteOptions options;
    options.vfs = FailingVfs::kName;
    auto store = std::make_unique<PrefStore>(SqlitePrefBackend::Open(dir, options));
    store->setRetryInterval(0.0);
    return store;
}

const SqlitePrefBackend& Backend(PrefStore& s) { return *static_cast<SqlitePrefBackend*>(s.backend()); }

// The progress of a player well into the game, saved and closed cleanly.
void WriteGoodSave(const fs::path& dir) {
    auto s = OpenStore(dir);
    s->SetInt("funds:mymoney", 9500);
    s->SetFloat("BestTime3", 62.5f);
    s->SetInt("CurrentLevelUnlocked", 4);
    s->SetString("ControlMode", "Accel");
    ASSERT_EQ(s->CommitAndFlush(), CommitResult::Written);
}

bool HasGoodSave(PrefStore& s) {
    return s.GetInt("funds:mymoney") == 9500 && s.GetFloat("BestTime3") == 62.5f && s.GetInt("CurrentLevelUnlocked") == 4 &&
           s.GetString("ControlMode") == "Accel";
}

bool NothingMovedAside(const fs::path& dir) {
    for (const std::string& n : test::FileNames(dir))
        if (n.find("broken") != std::string::npos) return false;
    return true;
}

struct FaultCase {
    const char* name;
    void (*make)(const fs::path& dir);
    void (*mend)(const fs::path& dir);
    // The old save was loaded despite the fault, so the run can save on top of it once the fault
    // goes. A save the run could not load must never be written over: what the run would write
    // (its starting money, its own times) is worse than what the save holds.
    bool saveLoaded;
    const char* reason;  // what the player is told
};

const FaultCase kFaults[] = {
    {"full disk", [](const fs::path&) { FailingVfs::Get().setFull(true); },
     [](const fs::path&) { FailingVfs::Get().setFull(false); }, true, "the disk is full"},
    {"read-only mount", [](const fs::path&) { FailingVfs::Get().setReadOnly(true); },
     [](const fs::path&) { FailingVfs::Get().setReadOnly(false); }, true, "the disk is read-only"},
    {"prefs.db is a folder",
     [](const fs::path& d) {
         fs::rename(d / "prefs.db", d / "kept.db");
         fs::create_directory(d / "prefs.db");
     },
     [](const fs::path& d) {
         fs::remove(d / "prefs.db");
         fs::rename(d / "kept.db", d / "prefs.db");
     },
     false, "prefs.db is a folder, not a file"},
    {"prefs.db is a link to nothing",
     [](const fs::path& d) {
         fs::rename(d / "prefs.db", d / "kept.db");
         fs::create_symlink(d / "gone" / "prefs.db", d / "prefs.db");
     },
     [](const fs::path& d) {
         fs::remove(d / "prefs.db");
         fs::rename(d / "kept.db", d / "prefs.db");
     },
     false, "prefs.db is a link to '"},
};

TEST(StorageFaults, FaultAtStartNeverMovesTheSaveAsideAndEverythingIsSavedOnceItGoes) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteGoodSave(dir.path());
        c.make(dir.path());
        LogCapture log;
        auto s = OpenStore(dir.path());
        EXPECT_TRUE(Backend(*s).movedAsideTo().empty());
        EXPECT_TRUE(NothingMovedAside(dir.path())) << ::testing::PrintToString(test::FileNames(dir.path()));
        EXPECT_EQ(HasGoodSave(*s), c.saveLoaded);
        EXPECT_TRUE(s->saveProblem().starts_with(std::string("progress can't be saved: ") + c.reason)) << s->saveProblem();
        EXPECT_EQ(log.count("[warn]"), 1) << log.text();
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
        EXPECT_FALSE(log.contains("damaged")) << log.text();

        // The race goes on: a win pays and sets a record; every commit fails, quietly after the first line.
        s->SetInt("funds:mymoney", s->GetInt("funds:mymoney", 9500) + 2000);
        s->SetFloat("BestTime3", 60.25f);
        s->SetInt("LevelStar3", 3);
        for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(s->Commit(), CommitResult::Failed);
        EXPECT_EQ(log.count("[warn]"), 1) << log.text();

        c.mend(dir.path());
        if (!c.saveLoaded) {
            EXPECT_EQ(s->Commit(), CommitResult::Failed);
            s.reset();
            auto again = OpenStore(dir.path());
            EXPECT_TRUE(HasGoodSave(*again));
            EXPECT_FALSE(again->HasKey("LevelStar3"));
            EXPECT_TRUE(NothingMovedAside(dir.path()));
            continue;
        }
        ASSERT_EQ(s->Commit(), CommitResult::Written);
        EXPECT_EQ(s->saveProblem(), "");
        EXPECT_TRUE(log.contains("again after")) << log.text();
        s.reset();

        auto again = OpenStore(dir.path());
        EXPECT_EQ(again->GetInt("funds:mymoney"), 11500);
        EXPECT_EQ(again->GetFloat("BestTime3"), 60.25f);
        EXPECT_EQ(again->GetInt("LevelStar3"), 3);
        // What the run did not change is still the old save's.
        EXPECT_EQ(again->GetInt("CurrentLevelUnlocked"), 4);
        EXPECT_EQ(again->GetString("ControlMode"), "Accel");
        EXPECT_TRUE(NothingMovedAside(dir.path()));
    }
}

TEST(StorageFaults, FullDiskDuringPlayCostsNothingOnceSpaceReturnsAndQuittingSaysWhatIsUnsaved) {
    TempDir dir;
    WriteGoodSave(dir.path());
    auto s = OpenStore(dir.path());
    ASSERT_TRUE(HasGoodSave(*s));
    LogCapture log;
    FailingVfs::Get().setFull(true);
    s->SetInt("funds:mymoney", 12000);
    s->SetFloat("BestTime3", 59.5f);
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(s->Commit(), CommitResult::Failed);
    EXPECT_EQ(s->saveProblem(), "progress can't be saved: the disk is full");
    EXPECT_EQ(log.count("could not save progress"), 1) << log.text();

    // Quitting while the disk is still full: the last commit fails too, and the player is told.
    StorageSystem(*s).OnQuit();
    EXPECT_TRUE(log.contains("quitting with 2 change(s) of this run not saved (progress can't be saved: the disk is full)"))
        << log.text();

    // Space returns before the process ends (or the game was only going to the background).
    FailingVfs::Get().setFull(false);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    EXPECT_EQ(s->saveProblem(), "");
    s.reset();
    auto again = OpenStore(dir.path());
    EXPECT_EQ(again->GetInt("funds:mymoney"), 12000);
    EXPECT_EQ(again->GetFloat("BestTime3"), 59.5f);
    EXPECT_TRUE(NothingMovedAside(dir.path()));
}

// Runs SQL on `file` through one connection kept open while `whileOpen` runs (so its -wal exists).
void WithOpenDatabase(const fs::path& file, const char* sql, const std::function<void()>& whileOpen) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err != nullptr ? err : "");
    sqlite3_free(err);
    whileOpen();
    sqlite3_close(db);
}

TEST(StorageFaults, StrayLogOfAnotherDatabaseIsMovedAsideAndTheSaveKept) {
    TempDir dir, other;
    WriteGoodSave(dir.path());
    // Another program's database in WAL mode with its log, copied beside the save.
    WithOpenDatabase(other / "notes.db",
                     "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA application_id=7;"
                     "CREATE TABLE notes(id, body); INSERT INTO notes VALUES(1, 'hello');",
                     [&] { fs::copy_file(other / "notes.db-wal", dir / "prefs.db-wal"); });
    ASSERT_GT(fs::file_size(dir / "prefs.db-wal"), 0u);
    const std::string strayBytes = test::ReadFile(dir / "prefs.db-wal");

    LogCapture log;
    auto s = OpenStore(dir.path());
    EXPECT_TRUE(HasGoodSave(*s));
    EXPECT_TRUE(Backend(*s).movedAsideTo().empty());
    EXPECT_EQ(s->saveProblem(), "");
    // One line, about the log; nothing calls the save itself damaged or foreign.
    EXPECT_EQ(log.count("[warn]"), 1) << log.text();
    EXPECT_TRUE(log.contains("belongs to another database")) << log.text();
    EXPECT_FALSE(log.contains("damaged")) << log.text();
    // The stray log is kept, byte for byte, under a name that says what it is.
    std::string strayName;
    for (const std::string& n : test::FileNames(dir.path()))
        if (n.starts_with("prefs.db-wal.stray-") && !n.ends_with("-shm")) strayName = n;
    ASSERT_FALSE(strayName.empty()) << ::testing::PrintToString(test::FileNames(dir.path()));
    EXPECT_EQ(test::ReadFile(dir / strayName.c_str()), strayBytes);
    EXPECT_TRUE(NothingMovedAside(dir.path()));

    s->SetInt("LevelStar3", 2);
    ASSERT_EQ(s->Commit(), CommitResult::Written);
    s.reset();
    auto again = OpenStore(dir.path());
    EXPECT_TRUE(HasGoodSave(*again));
    EXPECT_EQ(again->GetInt("LevelStar3"), 2);
}

}  // namespace
}  // namespace lap
