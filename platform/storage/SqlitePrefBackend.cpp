/*
 * Stores preference values as rows of one SQLite database and turns disk trouble into states the
 * game can live with. At start, Open runs openFile, which checks the file read-only, opens it for
 * writing and reads its rows into loadedRows_; Load then hands those rows over once and frees
 * them. Write sends a change set through one transaction and reopens the database first if an
 * earlier failure closed it. The last failing code and errno are kept by noteFailure, and
 * playerReason turns them into the text in problem_. Once neverWrite_ is set, Write refuses for
 * the rest of the run, so an unread save is not overwritten.
 */
#include "platform/storage/SqlitePrefBackend.h"

#include "platform/core/Log.h"

#include <sqlite3.h>

#include <bit>
#include <cerrno>
#include <ctime>
#include <limits>
#include <system_error>

namespace lap {

namespace fs = std::filesystem;

namespace {

// Both numbers are stamped into the database header when the schema is created, and validate
// compares them on later opens. Changing either one makes existing saves count as damaged, and
// they are then moved aside.
constexpr int64_t kApplicationId = 0x4C41504C;  // "LAPL"
constexpr int64_t kSchemaVersion = 1;

// The connection's message describes its most recent failing call, so this has to run before
// anything else uses that connection. With a null connection only the generic text for the code is
// available.
std::string sqliteError(sqlite3* db, int rc) {
    // sqlite's own text for these ("attempt to write a readonly database") misleads on a read.
    if (rc == SQLITE_READONLY_DIRECTORY || rc == SQLITE_READONLY_CANTINIT)
        return fmt::format("the folder is read-only, so the file's shared-memory index cannot be made (sqlite code {})", rc);
    const char* msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fmt::format("{} (sqlite code {})", msg != nullptr ? msg : "unknown error", rc);
}

// A statement used once (open-time queries); finalized on scope exit.
class Query {
public:
    // A prepare error is kept in rc_ and comes back from the first step(), so callers test one
    // result instead of two. stmt_ stays null in that case, and finalizing null does nothing.
    Query(sqlite3* db, const char* sql) : db_(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Query() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // SQLITE_ROW, SQLITE_DONE, or an error code (also the prepare error).
    int step() {
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return rc_;
        rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    sqlite3_stmt* get() const { return stmt_; }
    std::string text(int col) const {
        // The text is fetched before its length because sqlite3_column_text may convert the value,
        // and sqlite3_column_bytes then gives the size of the converted form. Using that size
        // keeps text with embedded zero bytes whole. SQL NULL becomes an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return t != nullptr ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }
    std::string error() const { return sqliteError(db_, rc_); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// Reads the first column of the first row. A query that yields no row counts as success with 0; on
// an error `out` is left alone and `reason` names the SQL that failed.
int queryInt(sqlite3* db, const char* sql, int64_t& out, std::string& reason) {
    Query q(db, sql);
    const int rc = q.step();
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(q.get(), 0);
        return SQLITE_OK;
    }
    if (rc == SQLITE_DONE) {
        out = 0;
        return SQLITE_OK;
    }
    reason = fmt::format("{}: {}", sql, q.error());
    return rc;
}

// The text counterpart of queryInt: no row gives an empty string and SQLITE_OK, so a caller that
// needs a particular answer has to compare the text as well as the code.
int queryText(sqlite3* db, const char* sql, std::string& out, std::string& reason) {
    Query q(db, sql);
    const int rc = q.step();
    if (rc == SQLITE_ROW) {
        out = q.text(0);
        return SQLITE_OK;
    }
    if (rc == SQLITE_DONE) {
        out.clear();
        return SQLITE_OK;
    }
    reason = fmt::format("{}: {}", sql, q.error());
    return rc;
}

// Runs one or several statements separated by semicolons and stops at the first that fails.
// Earlier statements keep their effect, so a failed script that began a transaction may leave it
// open for the caller to roll back.
int execSql(sqlite3* db, const char* sql, std::string& reason) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) reason = fmt::format("{}: {}", sql, err != nullptr ? err : sqliteError(db, rc));
    // The message is allocated by SQLite and must be released with its own function, after
    // `reason` has copied it. Null is accepted.
    sqlite3_free(err);
    return rc;
}

// The low byte of an extended code is its primary code. SQLITE_BUSY_SNAPSHOT, for example, is 517,
// and 517 & 0xff is 5, which is SQLITE_BUSY.
bool isLockedCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Codes that say the file's own bytes are wrong: such a file is moved aside. Everything else (an
// I/O error, a full disk, a read-only folder or mount, a file that cannot be opened) is a problem
// of the disk or the folder that goes away: the save is kept where it is and written once it can be.
bool isDamageCode(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return true;
        default:
            return false;
    }
}

// What stops saving, in the player's words, from the failing code and the system's errno.
std::string playerReason(int rc, int sysErrno) {
    // The tests run from specific to general. A failed write often arrives as SQLITE_IOERR with
    // the real cause in errno, so ENOSPC, EDQUOT and EROFS are tested before the general I/O
    // answer. SQLITE_IOERR_SHMSIZE is compared in full because its low byte is just SQLITE_IOERR.
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE || sysErrno == ENOSPC) return "the disk is full";
    if (sysErrno == EDQUOT) return "the disk quota is used up";
    if (sysErrno == EROFS) return "the disk is read-only";
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || sysErrno == EACCES || sysErrno == EPERM)
        return "the save folder is read-only";
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return "another program is using the save file";
    if (primary == SQLITE_IOERR) return "the disk reports an error";
    return "the save file cannot be written";
}

std::string problemLine(const std::string& reason) { return "progress can't be saved: " + reason; }

// Local time to the second, 15 characters, so it fits the buffer. Two calls within one second give
// the same text, which is why the callers add a counter when a name is taken.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Looks at the entry itself without following links, so a link that leads nowhere still counts as
// existing. If the status cannot be read, the answer is false.
bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// Appends to the whole file name, extension included, because SQLite names its side files that
// way: the log of `x.db` is `x.db-wal`.
fs::path withSuffix(const fs::path& p, const char* suffix) { return fs::path(p.string() + suffix); }

// "file:" URI for sqlite3_open_v2 with SQLITE_OPEN_URI: characters with a meaning in URIs escaped.
std::string fileUri(const fs::path& p, const char* query) {
    // A '?' in a folder name would otherwise start the query part, and a '%' would start an
    // escape; they become %3F and %25. The cast to unsigned keeps UTF-8 bytes above 0x7F out of
    // the control-character test, so they pass through unchanged. `query` is added unescaped
    // because its own '?' must keep its meaning.
    std::string out = "file:";
    for (const char c : fs::absolute(p).string()) {
        if (c == '%' || c == '?' || c == '#' || static_cast<unsigned char>(c) < 0x20)
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out + query;
}

}  // namespace

// --- opening ------------------------------------------------------------------------------------

SqlitePrefBackend::SqlitePrefBackend(fs::path folder, SqliteOptions options)
    : folder_(std::move(folder)), file_(folder_ / kFileName), options_(options) {}

// Hands back a backend even when opening fails. The result of openFile is dropped here: db_ is
// then null, and Write tries to open again unless neverWrite_ is set.
std::unique_ptr<SqlitePrefBackend> SqlitePrefBackend::Open(const fs::path& folder, SqliteOptions options) {
    std::unique_ptr<SqlitePrefBackend> b(new SqlitePrefBackend(folder, options));
    b->openFile(/*atStart=*/true);
    return b;
}

SqlitePrefBackend::~SqlitePrefBackend() { closeDb(); }

// Decides whether an open connection holds a usable save. With mayCreate false it changes nothing
// and runs the integrity check; with mayCreate true it sets up the journal and builds the schema
// in an empty database. An empty database passes in both modes, so readRows has to cope with a
// missing table.
SqlitePrefBackend::Failure SqlitePrefBackend::validate(sqlite3* db, bool mayCreate, std::string& reason) {
    const auto fromCode = [this, db](int rc) {
        noteFailure(db, rc);
        if (isLockedCode(rc)) return Failure::Locked;
        return isDamageCode(rc) ? Failure::Damaged : Failure::Unavailable;
    };
    int64_t appId = 0;
    // The first read of the header: a file that is not a database fails here.
    if (int rc = queryInt(db, "PRAGMA application_id", appId, reason); rc != SQLITE_OK) return fromCode(rc);

    if (mayCreate) {
        std::string mode;
        if (int rc = queryText(db, "PRAGMA journal_mode=WAL", mode, reason); rc != SQLITE_OK) return fromCode(rc);
        if (mode != "wal") {
            reason = fmt::format("cannot switch to the WAL journal (journal mode stays '{}')", mode);
            return Failure::Unavailable;
        }
        // This setting belongs to the connection and is not stored in the file, so each writing
        // open has to make it again.
        const char* sync = options_.synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
        if (int rc = execSql(db, sync, reason); rc != SQLITE_OK) return fromCode(rc);
    }

    // The integrity check runs on the read-only pass over an existing file; the writing pass
    // only opens a file that passed it, or an empty one.
    if (!mayCreate) {
        // A sound database answers with the single row "ok"; otherwise the rows describe problems,
        // and the first one is enough for the message. Getting no row at all is treated as damage.
        Query q(db, "PRAGMA integrity_check");
        int rc = q.step();
        if (rc != SQLITE_ROW) {
            reason = fmt::format("integrity check could not run: {}", q.error());
            return rc == SQLITE_DONE ? Failure::Damaged : fromCode(rc);
        }
        const std::string first = q.text(0);
        if (first != "ok") {
            reason = fmt::format("integrity check failed: {}", first);
            return Failure::Damaged;
        }
    }

    // The table count separates an empty database from a foreign one: a file with application id 0
    // and version 0 but two tables is not empty, so it skips the creation step and fails the id
    // check below.
    int64_t tables = 0, version = 0;
    if (int rc = queryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'", tables, reason); rc != SQLITE_OK)
        return fromCode(rc);
    if (int rc = queryInt(db, "PRAGMA user_version", version, reason); rc != SQLITE_OK) return fromCode(rc);

    if (tables == 0 && appId == 0 && version == 0) {
        // The read-only pass has nothing to check further here; the writing pass that follows
        // creates the table. Its `value` column has no declared type, so integers and text are
        // stored as bound, and readRows relies on that when it tests the storage class.
        if (!mayCreate) return Failure::None;  // an empty database: nothing to read
        // A new (or empty) file: make the schema in one transaction so a kill leaves either none or all.
        const std::string create = fmt::format(
            "BEGIN IMMEDIATE;"
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;"
            "PRAGMA application_id = {};"
            "PRAGMA user_version = {};"
            "COMMIT;",
            kApplicationId, kSchemaVersion);
        // The failing code is noted before the rollback, which would replace the connection's
        // error state. Autocommit is off only while the transaction is still open, so ROLLBACK is
        // sent only when there is something to roll back.
        if (int rc = execSql(db, create.c_str(), reason); rc != SQLITE_OK) {
            std::string ignored;
            noteFailure(db, rc);
            if (sqlite3_get_autocommit(db) == 0) execSql(db, "ROLLBACK", ignored);
            return isLockedCode(rc) ? Failure::Locked : Failure::Unavailable;
        }
        return Failure::None;
    }
    // A healthy database written by another program ends here as well. Reporting it as Damaged
    // makes openFile move it aside instead of adding this game's table to it.
    if (appId != kApplicationId) {
        reason = fmt::format("it is not a Lapline save (application id {:#x}, {} table(s))", appId, tables);
        return Failure::Damaged;
    }
    // The version must match exactly, so a save with a higher version is treated like one with a
    // lower version. There is no conversion step: raising kSchemaVersion without adding one sends
    // existing saves aside.
    if (version != kSchemaVersion) {
        reason = fmt::format("its schema version is {}, this game reads version {}", version, kSchemaVersion);
        return Failure::Damaged;
    }
    std::vector<std::string> columns;
    {
        Query q(db, "PRAGMA table_info(prefs)");
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) columns.push_back(q.text(1));
        if (rc != SQLITE_DONE) {
            reason = fmt::format("cannot read the table layout: {}", q.error());
            return fromCode(rc);
        }
    }
    // Names and order must both match; an added column also makes the layout fail.
    if (columns != std::vector<std::string>{"key", "type", "value"}) {
        std::string got;
        for (const std::string& c : columns) got += (got.empty() ? "" : ", ") + c;
        reason = columns.empty() ? std::string("it has no prefs table")
                                 : fmt::format("its prefs table has columns ({}), expected (key, type, value)", got);
        return Failure::Damaged;
    }
    return Failure::None;
}

// On Failure::None the caller owns the open writing connection in `db`; on any other result `db`
// is null and nothing is left open. Damaged can only come from the read-only check of an existing,
// non-empty file.
SqlitePrefBackend::Failure SqlitePrefBackend::openValidated(sqlite3*& db, std::string& reason) {
    db = nullptr;
    const std::string path = file_.string();
    const auto classify = [this](sqlite3* on, int rc) {
        noteFailure(on, rc);
        return isLockedCode(rc) ? Failure::Locked : isDamageCode(rc) ? Failure::Damaged : Failure::Unavailable;
    };
    // An existing file is checked through a read-only connection first, so that a damaged file and
    // its -wal are moved aside exactly as they were found (a writing connection would switch the
    // journal mode or reset a log it cannot use).
    std::error_code ec;
    // An empty file skips the check and goes straight to the writing pass, which fills it with the
    // schema.
    if (pathExists(file_) && fs::file_size(file_, ec) > 0 && !ec) {
        sqlite3* check = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &check, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, options_.vfs);
        Failure f = Failure::None;
        if (rc != SQLITE_OK) {
            reason = fmt::format("cannot open it: {}", sqliteError(check, rc));
            f = classify(check, rc);
        } else {
            // Without extended codes the special cases in sqliteError and playerReason, such as a
            // read-only folder or a full shared-memory index, would arrive as plain primary codes.
            sqlite3_extended_result_codes(check, 1);
            sqlite3_busy_timeout(check, options_.busyTimeoutMs);
            f = validate(check, /*mayCreate=*/false, reason);
        }
        // A failed open can still return a connection object that holds the error text, so it is
        // closed on both paths, and only after classify and sqliteError have read it.
        sqlite3_close_v2(check);
        if (f != Failure::None) return f;
    }

    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, options_.vfs);
    Failure f = Failure::None;
    if (rc != SQLITE_OK) {
        reason = fmt::format("cannot open it: {}", sqliteError(db, rc));
        f = classify(db, rc);
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, options_.busyTimeoutMs);
        // SQLite may open a write-protected file read-only even when writing was asked for, and
        // still report success. Asking here brings that out at once instead of at the first write.
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "the file is read-only";
            noteFailure(db, SQLITE_READONLY);
            f = Failure::Unavailable;
        } else {
            f = validate(db, /*mayCreate=*/true, reason);
        }
    }
    if (f != Failure::None) {
        sqlite3_close_v2(db);
        db = nullptr;
        // Damage found only by the writing connection is not damage of the file as found (that
        // passed the read-only check): the folder or the disk is the problem.
        if (f == Failure::Damaged) f = Failure::Unavailable;
    }
    return f;
}

// Prepares the statements that writeTransaction reuses for the life of the connection. On false
// some of them may already exist; the caller then runs closeDb, which finalizes those and skips
// the null ones.
bool SqlitePrefBackend::prepareStatements(std::string& reason) {
    struct Item {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    const Item items[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&clear_, "DELETE FROM prefs"},
    };
    for (const Item& it : items) {
        const int rc = sqlite3_prepare_v3(db_, it.sql, -1, SQLITE_PREPARE_PERSISTENT, it.stmt, nullptr);
        if (rc != SQLITE_OK) {
            reason = fmt::format("cannot prepare '{}': {}", it.sql, sqliteError(db_, rc));
            return false;
        }
    }
    return true;
}

// Statements are finalized first because sqlite3_close_v2 keeps a connection alive while any of
// its statements remain. Setting the pointers to null makes a second call harmless, and a null db_
// is what tells Write to reopen. The full-disk flag goes too, since the page limit behind it
// belongs to the closed connection.
void SqlitePrefBackend::closeDb() {
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_, &clear_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
    fullDiskSimulated_ = false;
}

// Renames the database and its side files to a shared new name, keeping their suffixes so that
// SQLite can still match them up. It either moves all that exist and returns true, or tries to put
// back what it moved, sets lastError_ and returns false.
bool SqlitePrefBackend::moveAside(const std::string& reason) {
    const std::string stamp = timestamp();
    fs::path target;
    // The first try has no number and later ones end in -2, -3 and so on. A name is taken only if
    // its -wal and -shm forms are free as well, so the rename does not replace an earlier set.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n > 1 ? fmt::format("{}.broken-{}-{}", kFileName, stamp, n)
                                       : fmt::format("{}.broken-{}", kFileName, stamp);
        fs::path candidate = folder_ / name;
        if (!pathExists(candidate) && !pathExists(withSuffix(candidate, "-wal")) && !pathExists(withSuffix(candidate, "-shm"))) {
            target = std::move(candidate);
            break;
        }
    }
    if (target.empty()) {
        lastError_ = fmt::format("saved progress '{}' is damaged ({}) and no free name was found to move it aside",
                                 file_.string(), reason);
        return false;
    }
    // The log first: a stale -wal left beside a fresh database could be replayed into it, so the
    // database is only moved once its -wal has been.
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const fs::path from = withSuffix(file_, suffix);
        if (!pathExists(from)) continue;
        const fs::path to = withSuffix(target, suffix);
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) {
            // Undone in reverse order: if the database itself cannot be moved, -shm goes back
            // first and then -wal, so the log rejoins the database it belongs to.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                std::error_code back;
                fs::rename(it->second, it->first, back);
            }
            lastError_ = fmt::format("saved progress '{}' is damaged ({}) and could not be moved to '{}': {}",
                                     file_.string(), reason, to.string(), ec.message());
            return false;
        }
        moved.emplace_back(from, to);
    }
    movedAside_ = target;
    Log::Warn("saved progress '{}' is damaged ({}); moved it to '{}' and starting fresh", file_.string(), reason,
              target.string());
    return true;
}

// Returns the end of a sentence that openFile starts with "it", or an empty string when the path
// is absent, is a regular file or cannot be examined. In the last case the open that follows
// reports the trouble.
std::string SqlitePrefBackend::pathProblem() const {
    std::error_code ec;
    // The entry itself and what it leads to are looked up separately; only the pair shows a link
    // whose target is missing.
    const fs::file_status own = fs::symlink_status(file_, ec);
    if (ec || own.type() == fs::file_type::not_found) return {};
    const fs::file_status target = fs::status(file_, ec);
    if (own.type() == fs::file_type::symlink && target.type() == fs::file_type::not_found) {
        std::error_code ignored;
        return fmt::format("is a link to '{}', which does not exist", fs::read_symlink(file_, ignored).string());
    }
    if (target.type() == fs::file_type::directory) return "is a folder, not a file";
    if (target.type() != fs::file_type::regular) return "is not a regular file";
    return {};
}

// Tests whether the damage comes from the log alone. If the database passes validate without its
// log, the log is renamed and true tells openFile to validate again. On false the save is still
// considered damaged, and openFile goes on to move it aside.
bool SqlitePrefBackend::strayLogMovedAside(const std::string& damage) {
    const fs::path wal = withSuffix(file_, "-wal");
    std::error_code ec;
    if (!pathExists(wal) || fs::file_size(wal, ec) == 0 || ec) return false;
    // The save on its own, without the log (an immutable read never opens the -wal).
    sqlite3* db = nullptr;
    const std::string uri = fileUri(file_, "?immutable=1");
    std::string reason;
    Failure f = Failure::Unavailable;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, options_.vfs) == SQLITE_OK)
        f = validate(db, /*mayCreate=*/false, reason);
    sqlite3_close_v2(db);
    if (f != Failure::None) return false;
    const std::string stamp = timestamp();
    for (int n = 1; n < 10000; ++n) {
        const fs::path target = withSuffix(wal, (n > 1 ? fmt::format(".stray-{}-{}", stamp, n) : ".stray-" + stamp).c_str());
        // The renamed log's index name must be free too, because the index follows under the same
        // new name.
        if (pathExists(target) || pathExists(withSuffix(target, "-shm"))) continue;
        fs::rename(wal, target, ec);
        if (ec) {
            Log::Warn("saved progress '{}' is sound, but the log file '{}' beside it belongs to another database "
                      "(read with that log: {}) and cannot be moved away: {}",
                      file_.string(), wal.string(), damage, ec.message());
            return false;
        }
        // The index of the log goes with it; it would describe a log that is no longer there.
        const fs::path shm = withSuffix(file_, "-shm");
        if (pathExists(shm)) fs::rename(shm, withSuffix(target, "-shm"), ec);
        Log::Warn("saved progress '{}' is sound, but the log file beside it belongs to another database (read "
                  "with that log: {}); moved the log to '{}' and kept the save",
                  file_.string(), damage, target.string());
        return true;
    }
    return false;
}

// Returns true only with db_ open and its statements prepared; each false path sets lastError_ for
// the log and problem_ for the player. atStart is true for the call from Open, which also reads
// the rows and logs failures. Calls from Write pass false: they leave loadedRows_ alone and do not
// try the read-only fallback.
bool SqlitePrefBackend::openFile(bool atStart) {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec || !fs::is_directory(folder_, ec)) {
        // No error code, yet no folder either, means something else already holds that name, so it
        // counts as being in the way.
        const bool inTheWay = !ec || ec == std::errc::not_a_directory || ec == std::errc::file_exists;
        lastError_ = fmt::format("cannot create the data folder '{}': {}", folder_.string(),
                                 inTheWay ? std::string("a file of that name is in the way") : ec.message());
        const int err = ec.value();
        problem_ = problemLine(inTheWay ? std::string("a file is in the way of the save folder")
                               : err == ENOSPC ? std::string("the disk is full")
                               : err == EROFS  ? std::string("the disk is read-only")
                                               : std::string("the save folder cannot be made"));
        if (atStart) Log::Warn("{}; progress of this run is kept in memory until it can be saved", lastError_);
        return false;
    }
    // A folder, or a link that leads nowhere, where the file should be is left as it is (SQLite
    // would call it an I/O error, or create a file through the link). The save may be behind it (a
    // link to a disk not mounted yet), so this run never writes there: its own progress, started
    // without the save, would overwrite better values.
    if (const std::string kind = pathProblem(); !kind.empty()) {
        lastError_ = fmt::format("cannot use saved progress '{}': it {}", file_.string(), kind);
        problem_ = problemLine(fmt::format("{} {}", kFileName, kind));
        neverWrite_ = true;
        if (atStart) Log::Warn("{}; it is left as it is, and this run keeps its changes in memory only", problem_ + " ('" + file_.string() + "')");
        return false;
    }
    // Taken before openValidated, whose writing pass can create the file.
    const bool existed = pathExists(file_);
    std::string reason;
    sqlite3* db = nullptr;
    Failure f = openValidated(db, reason);
    // The milder repair comes first. Moving only the log keeps the player's values, while
    // moveAside below gives them up for a fresh file.
    if (f == Failure::Damaged && existed && strayLogMovedAside(reason)) f = openValidated(db, reason);
    if (f == Failure::Damaged && existed) {
        if (moveAside(reason)) {
            f = openValidated(db, reason);
            // A fresh file made during the run lacks the values saved before it, so a change set
            // alone would leave it incomplete. At start this run has saved nothing yet, so nothing
            // needs sending again.
            if (f == Failure::None && !atStart) wantsEverything_ = true;
        } else if (atStart) {
            // Logged here because lastError_ is replaced further down, and this text alone names
            // the rename that failed.
            Log::Warn("{}", lastError_);
        }
    }
    if (f == Failure::None) {
        db_ = db;
        if (!prepareStatements(reason)) {
            closeDb();
            lastError_ = fmt::format("cannot use saved progress '{}': {}", file_.string(), reason);
            problem_ = problemLine("the save file cannot be written");
            if (atStart) Log::Warn("{}; progress of this run is kept in memory until it can be saved", lastError_);
            return false;
        }
        // Rows are read only at start. On a later reopen the running game already holds newer
        // values, which old rows must not replace.
        if (atStart) {
            std::string readReason;
            if (!readRows(db_, loadedRows_, readReason)) {
                // The file passed its checks but its rows cannot be read: do not write over it.
                closeDb();
                neverWrite_ = true;
                lastError_ = fmt::format("saved progress '{}' cannot be read ({}); it is left as it is", file_.string(), readReason);
                problem_ = problemLine("the save file can't be read, so this run leaves it as it was");
                Log::Warn("{}; this run keeps its changes in memory only", lastError_);
                return false;
            }
        }
        problem_.clear();
        return true;
    }

    lastError_ = fmt::format("cannot use saved progress '{}': {}", file_.string(), reason);
    // Built before loadReadOnly runs, because validate there can call noteFailure and replace the
    // code and errno that explain why the writing open failed.
    problem_ = problemLine(f == Failure::Damaged ? std::string("the save file is damaged and cannot be moved aside")
                                                 : playerReason(failRc_, failErrno_));
    if (!atStart) return false;
    if (pathExists(file_)) {
        std::string roReason;
        // After a successful read-only load neverWrite_ stays false, so later writes try to open
        // the file again. When reading fails too, the values in the file are unknown, and
        // neverWrite_ stops this run from replacing them.
        if (f != Failure::Damaged && loadReadOnly(roReason)) {
            Log::Warn("{} ({}); loaded it read-only; changes are kept in memory and saved once the file can be written",
                      problem_, lastError_);
        } else {
            neverWrite_ = true;
            problem_ = problemLine("the save file can't be read, so this run leaves it as it was");
            Log::Warn("{}; it cannot be read either ({}), so this run keeps its changes in memory only and leaves "
                      "the file as it is",
                      lastError_, f == Failure::Damaged ? reason : roReason);
        }
    } else {
        Log::Warn("{} ({}); progress of this run is kept in memory until it can be saved", problem_, lastError_);
    }
    return false;
}

// Fills loadedRows_ without needing write access. It tries a normal read-only connection first and
// an immutable one second; on false loadedRows_ is empty and `reason` tells why.
bool SqlitePrefBackend::loadReadOnly(std::string& reason) {
    sqlite3* db = nullptr;
    const std::string path = file_.string();
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, options_.vfs);
    Failure f = Failure::Unavailable;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, options_.busyTimeoutMs);
        f = validate(db, /*mayCreate=*/false, reason);
    } else {
        reason = sqliteError(db, rc);
    }
    std::error_code ec;
    const fs::path wal = withSuffix(file_, "-wal");
    // With a log that has content, the second try is skipped: an immutable read ignores the log,
    // and changes committed only there would be missing from the result.
    if (f != Failure::None && (!pathExists(wal) || fs::file_size(wal, ec) == 0)) {
        // A WAL database cannot be read without its -shm, which a read-only folder or a full disk
        // cannot hold. With no (or an empty) -wal there is nothing outside the main file, so read
        // it as immutable.
        sqlite3_close_v2(db);
        db = nullptr;
        const std::string uri = fileUri(file_, "?immutable=1");
        rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, options_.vfs);
        if (rc == SQLITE_OK)
            f = validate(db, /*mayCreate=*/false, reason);
        else
            reason = sqliteError(db, rc);
    }
    bool ok = f == Failure::None && readRows(db, loadedRows_, reason);
    sqlite3_close_v2(db);
    if (!ok) loadedRows_.clear();
    return ok;
}

// Must be called before the connection is closed or used again, since the errno is the one behind
// its latest failure. A null connection records errno 0, and playerReason then goes by the code
// alone.
void SqlitePrefBackend::noteFailure(sqlite3* db, int rc) {
    failRc_ = rc;
    failErrno_ = db != nullptr ? sqlite3_system_errno(db) : 0;
}

// --- reading ------------------------------------------------------------------------------------

bool SqlitePrefBackend::readRows(sqlite3* db, std::vector<Row>& rows, std::string& reason) {
    // A database that validate accepted as empty has no prefs table, and selecting from it would
    // be an error; here it counts as success with no rows.
    int64_t tables = 0;
    if (queryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", tables, reason) != SQLITE_OK)
        return false;
    if (tables == 0) return true;  // an empty database

    Query q(db, "SELECT key, type, value FROM prefs");
    int bad = 0;
    std::string badList;
    // Every skipped row is counted, but only the first three are named, which keeps the log line
    // short for a file with many of them.
    const auto skip = [&](const std::string& key, const std::string& why) {
        if (++bad <= 3) badList += fmt::format("{}'{}' ({})", badList.empty() ? "" : ", ", key, why);
    };
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
        sqlite3_stmt* s = q.get();
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
            skip(q.text(0), "the key is not text");
            continue;
        }
        Row row;
        row.key = q.text(0);
        const std::string type = q.text(1);
        const int valueType = sqlite3_column_type(s, 2);
        // The type names must equal those PrefTypeName gives, because writeTransaction stores that
        // text. The storage class is tested as well, so a row whose two halves disagree is skipped
        // instead of converted.
        if (type == "int" && valueType == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(s, 2);
            // SQLite integers have 64 bits, so 2147483648 is a valid cell but one more than
            // int32_t can hold. It is skipped instead of being wrapped to a negative number.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
                skip(row.key, fmt::format("int {} out of range", v));
                continue;
            }
            row.type = PrefType::Int;
            row.i = static_cast<int32_t>(v);
        } else if (type == "float" && valueType == SQLITE_INTEGER) {
            // Floats are stored as their 32-bit pattern in an integer, which brings back the exact
            // value. 1.0f is 0x3F800000, stored as 1065353216; -1.0f is 0xBF800000, stored as
            // 3212836864, so the upper limit has to be that of uint32_t.
            const int64_t bits = sqlite3_column_int64(s, 2);
            if (bits < 0 || bits > std::numeric_limits<uint32_t>::max()) {
                skip(row.key, fmt::format("float bit pattern {} out of range", bits));
                continue;
            }
            row.type = PrefType::Float;
            row.f = std::bit_cast<float>(static_cast<uint32_t>(bits));
        } else if (type == "string" && valueType == SQLITE_TEXT) {
            row.type = PrefType::String;
            row.str = q.text(2);
        } else {
            skip(row.key, fmt::format("type '{}' with a value of storage class {}", type, valueType));
            continue;
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error. Rows read so far are dropped, so a partly read save is not
    // mistaken for a complete one; skipped rows, by contrast, do not make the read fail.
    if (rc != SQLITE_DONE) {
        reason = fmt::format("reading the values failed: {}", q.error());
        rows.clear();
        return false;
    }
    if (bad > 0)
        Log::Warn("saved progress '{}': skipped {} unreadable value(s): {}{}; they stay in the file until written again",
                  file_.string(), bad, badList, bad > 3 ? ", ..." : "");
    return true;
}

// The string views point into loadedRows_, which is freed at the end, so the sink must copy what
// it wants to keep. A second call delivers nothing.
void SqlitePrefBackend::Load(const LoadSink& sink) {
    for (const Row& r : loadedRows_) {
        switch (r.type) {
            case PrefType::Int: sink(r.key, PrefValueView::OfInt(r.i)); break;
            case PrefType::Float: sink(r.key, PrefValueView::OfFloat(r.f)); break;
            case PrefType::String: sink(r.key, PrefValueView::OfString(r.str)); break;
        }
    }
    loadedRows_.clear();
    loadedRows_.shrink_to_fit();
}

// --- writing ------------------------------------------------------------------------------------

bool SqlitePrefBackend::step(sqlite3_stmt* stmt, const char* what) {
    // The statement is reset and its bindings cleared on failure too. That readies it for the next
    // transaction and drops its pointers into the caller's change set.
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    lastRc_ = rc;
    noteFailure(db_, rc);
    lastError_ = fmt::format("{}: {}", what, sqliteError(db_, rc));
    return false;
}

// Applies a change set completely or not at all. BEGIN IMMEDIATE takes the write lock at once, so
// another writer is noticed before any row is touched.
bool SqlitePrefBackend::writeTransaction(const PrefChangeSet& changes) {
    if (!step(begin_, "begin")) return false;
    uint64_t rows = 0;
    bool ok = true;
    // The clear has to come before the single changes; run after them, it would delete the values
    // just written.
    if (changes.clearAll) {
        ok = step(clear_, "clear");
        rows += static_cast<uint64_t>(sqlite3_changes(db_));
    }
    for (size_t i = 0; ok && i < changes.changes.size(); ++i) {
        const PrefChange& c = changes.changes[i];
        const int keyLen = static_cast<int>(c.key.size());
        if (c.deleted) {
            // SQLITE_STATIC means SQLite does not copy the bytes. That holds here because
            // `changes` outlives the call and step() unbinds before returning.
            sqlite3_bind_text(delete_, 1, c.key.data(), keyLen, SQLITE_STATIC);
            ok = step(delete_, "delete");
        } else {
            sqlite3_bind_text(upsert_, 1, c.key.data(), keyLen, SQLITE_STATIC);
            sqlite3_bind_text(upsert_, 2, PrefTypeName(c.value.type), -1, SQLITE_STATIC);
            switch (c.value.type) {
                case PrefType::Int: sqlite3_bind_int64(upsert_, 3, c.value.i); break;
                // The pattern goes through uint32_t so that widening to 64 bits keeps it
                // non-negative; readRows skips negative patterns.
                case PrefType::Float: sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(c.value.f)); break;
                case PrefType::String:
                    sqlite3_bind_text(upsert_, 3, c.value.str.data(), static_cast<int>(c.value.str.size()), SQLITE_STATIC);
                    break;
            }
            ok = step(upsert_, "write");
        }
        // Counts rows really affected. Clearing 5 rows, writing 2 keys and deleting one absent key
        // gives 5 + 2 + 0 = 7.
        if (ok) rows += static_cast<uint64_t>(sqlite3_changes(db_));
    }
    if (ok) ok = step(commit_, "commit");
    if (!ok) {
        // SQLite ends the transaction by itself on some errors, such as a full disk, and a
        // ROLLBACK would then fail. When one is needed, its own failure could replace lastRc_ and
        // lastError_, so the original pair is saved and restored; Write chooses between keeping
        // and closing the connection by lastRc_.
        if (sqlite3_get_autocommit(db_) == 0) {
            const int saved = lastRc_;
            const std::string savedError = lastError_;
            step(rollback_, "rollback");
            lastRc_ = saved;
            lastError_ = savedError;
        }
        return false;
    }
    // Reached only after the commit, so rolled-back work does not enter the statistics.
    ++stats_.transactions;
    stats_.rowChanges += rows;
    return true;
}

// Returns true only once the changes are committed. On false none of them are in the file, and the
// caller has to offer them again.
bool SqlitePrefBackend::Write(const PrefChangeSet& changes) {
    if (neverWrite_) {
        lastError_ = fmt::format("saved progress '{}' could not be read when the game started, so this run does not "
                                 "write it",
                                 file_.string());
        return false;
    }
    if (db_ == nullptr && !openFile(/*atStart=*/false)) return false;
    if (writeTransaction(changes)) {
        // Cleared only after a commit, so a failed write leaves the request for all values
        // standing.
        wantsEverything_ = false;
        problem_.clear();
        return true;
    }
    problem_ = problemLine(playerReason(failRc_, failErrno_));
    // A full disk or a brief lock: keep the connection and retry. Anything else (read-only file,
    // I/O error, damage): reopen next time, which checks the file again.
    const int code = lastRc_ & 0xff;
    if (code != SQLITE_FULL && code != SQLITE_BUSY && code != SQLITE_LOCKED) closeDb();
    return false;
}

// A failure here leaves the connection open and does not touch problem_: the values are already
// committed to the log, and only copying them into the database failed.
bool SqlitePrefBackend::Flush() {
    if (db_ == nullptr) return true;  // nothing is open; pending changes are the commit's business
    // Copies the log into the database with fsync (synchronous=NORMAL syncs at checkpoints) and
    // empties it, so what was committed also survives power loss.
    std::string reason;
    if (int rc = execSql(db_, "PRAGMA wal_checkpoint(TRUNCATE)", reason); rc != SQLITE_OK) {
        lastRc_ = rc;
        lastError_ = reason;
        return false;
    }
    return true;
}

// Caps the database at its present page count, so a write that needs another page fails with
// SQLITE_FULL, while one that fits in existing pages can still succeed. The cap belongs to the
// connection, so this does nothing without one, and closeDb ends the simulation.
void SqlitePrefBackend::simulateFullDiskForTesting(bool full) {
    if (db_ == nullptr) return;
    std::string reason;
    if (full) {
        int64_t pages = 0;
        queryInt(db_, "PRAGMA page_count", pages, reason);
        int64_t ignored = 0;
        const std::string sql = fmt::format("PRAGMA max_page_count = {}", pages);
        queryInt(db_, sql.c_str(), ignored, reason);
    } else {
        int64_t ignored = 0;
        queryInt(db_, "PRAGMA max_page_count = 4294967294", ignored, reason);
    }
    fullDiskSimulated_ = full;
}

}  // namespace lap
