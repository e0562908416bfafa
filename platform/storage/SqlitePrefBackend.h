#pragma once
// SqlitePrefBackend: the preference store's file, `prefs.db` in the data folder, an SQLite
// database in WAL mode. Each commit is one transaction holding exactly the changed and deleted
// keys (a DeleteAll empties the table in the same transaction).
//
// Schema (application_id 0x4C41504C, user_version 1):
//   CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID
// with type 'int' (value: INTEGER), 'float' (value: INTEGER holding the float's 32-bit pattern,
// so every float, -0.0 and NaN included, reads back bit for bit) or 'string' (value: TEXT).
//
// Durability: synchronous=NORMAL. In WAL mode a committed transaction is in the log before the
// commit returns, so it survives the process being killed at any moment; Flush() (the app going to
// the background, quitting) checkpoints the log into the database with fsync, which makes it
// survive power loss as well. synchronous=FULL would fsync on every commit (see bench/storage).
//
// Damaged files: a prefs.db that is not a database, is corrupt, fails PRAGMA integrity_check or has
// another schema is closed and moved aside with its -wal and -shm files to
// prefs.db.broken-YYYYmmdd-HHMMSS (a -N suffix keeps the name unique), a warning names both paths,
// and a fresh file is started. A file is never deleted. Rows of a sound file that hold a value of
// the wrong kind are skipped and logged; they stay in the file until their key is written again.
//
// Only the file's own bytes count as damage. A full disk, an I/O error, a read-only folder or mount,
// a prefs.db that is a folder or a link to nothing are problems of the disk or the folder: the save
// stays where it is, problem() says what stops saving, and commits keep trying. A non-empty -wal
// that makes a sound save look damaged is another database's log: it alone is moved aside.
//
// Unusable folders and files: when the folder cannot be created, the backend says so once in the
// log and the store runs in memory; later commits try again to open the file, and once one can,
// the whole store is written. An existing file that cannot be opened for writing (read-only folder
// or file, another process's lock, a damaged file that cannot be moved aside) is loaded read-only
// when possible, and later commits keep trying to write it. If it cannot even be read, this run
// never writes it, so progress it did not load is never overwritten.
//
// Main thread only (the connection is opened without internal locking).
#include "platform/storage/PrefBackend.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lap {

struct SqliteOptions {
    bool synchronousFull = false;  // synchronous=FULL instead of NORMAL (bench, comparisons)
    int busyTimeoutMs = 2000;      // how long to wait for another process's brief lock
    const char* vfs = nullptr;     // a registered SQLite VFS by name (tests that make the disk fail); null: the default
};

class SqlitePrefBackend final : public PrefBackend {
public:
    static constexpr const char* kFileName = "prefs.db";

    // Opens (creating the folder and the file when missing) `folder`/prefs.db. Never fails: a
    // backend that cannot use its file runs as described above and logs why.
    static std::unique_ptr<SqlitePrefBackend> Open(const std::filesystem::path& folder, SqliteOptions options = {});
    ~SqlitePrefBackend() override;

    void Load(const LoadSink& sink) override;
    [[nodiscard]] bool Write(const PrefChangeSet& changes) override;
    bool wantsEverything() const override { return !neverWrite_ && (wantsEverything_ || db_ == nullptr); }
    [[nodiscard]] bool Flush() override;
    const std::string& lastError() const override { return lastError_; }
    const std::string& problem() const override { return problem_; }
    std::string describe() const override { return file_.string(); }

    const std::filesystem::path& file() const { return file_; }
    bool isOpen() const { return db_ != nullptr; }
    // Where a damaged file was moved by this backend (empty if none was).
    const std::filesystem::path& movedAsideTo() const { return movedAside_; }

    struct Stats {
        uint64_t transactions = 0;  // committed write transactions
        uint64_t rowChanges = 0;    // rows inserted, updated or deleted by them
    };
    const Stats& stats() const { return stats_; }

    // Test hook: caps the database at its current size (PRAGMA max_page_count), so the next writes
    // that need more room fail as on a full disk; false lifts the cap.
    void simulateFullDiskForTesting(bool full);

private:
    struct Row {
        std::string key;
        PrefType type = PrefType::Int;
        int32_t i = 0;
        float f = 0.0f;
        std::string str;
    };
    enum class Failure { None, Damaged, Unavailable, Locked };

    SqlitePrefBackend(std::filesystem::path folder, SqliteOptions options);
    bool openFile(bool atStart);
    Failure openValidated(sqlite3*& db, std::string& reason);
    Failure validate(sqlite3* db, bool mayCreate, std::string& reason);
    bool moveAside(const std::string& reason);
    // A non-empty -wal that makes a sound save look damaged belongs to another database: moved to
    // prefs.db-wal.stray-YYYYmmdd-HHMMSS (with its -shm) when the save alone passes every check.
    bool strayLogMovedAside(const std::string& damage);
    // What is wrong with the save's path itself ("is a folder, not a file"), or empty.
    std::string pathProblem() const;
    void noteFailure(sqlite3* db, int rc);
    bool loadReadOnly(std::string& reason);
    bool readRows(sqlite3* db, std::vector<Row>& rows, std::string& reason);
    bool prepareStatements(std::string& reason);
    void closeDb();
    bool writeTransaction(const PrefChangeSet& changes);
    bool step(sqlite3_stmt* stmt, const char* what);

    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    SqliteOptions options_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::vector<Row> loadedRows_;  // read when the file was opened, handed over by Load()
    bool neverWrite_ = false;      // an existing file could not be read: this run must not write it
    bool wantsEverything_ = false;
    bool fullDiskSimulated_ = false;
    int lastRc_ = 0;               // result code of the last failed statement
    int failRc_ = 0;               // code and errno of the last failure of any kind, for problem_
    int failErrno_ = 0;
    std::string problem_;          // see PrefBackend::problem()
    std::string lastError_;
    Stats stats_;
};

}  // namespace lap
