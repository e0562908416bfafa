// A writer process is killed with SIGKILL at random moments; the save must reopen intact with
// every frame the writer had committed.
#include "platform/core/Log.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "tests/platform/storage/StorageTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace lap {
namespace {

namespace fs = std::filesystem;

// The child: continues the counter found in the file, one commit per "frame", and reports each
// committed counter through the pipe only after Commit() returned.
[[noreturn]] void WriterProcess(const fs::path& dir, int ackFd) {
    Log::SetLevel(LogLevel::Off);
    PrefStore store(SqlitePrefBackend::Open(dir));
    int32_t counter = store.GetInt("counter");
    for (;;) {
        ++counter;
        store.SetInt("counter", counter);
        store.SetInt("double", counter * 2);
        store.SetString("text", "frame " + std::to_string(counter));
        store.SetFloat("half", static_cast<float>(counter) * 0.5f);
        if (counter % 5 == 0)
            store.DeleteKey("odd");
        else
            store.SetInt("odd", counter);
        if (counter % 50 == 0) store.SetString("padding" + std::to_string(counter % 1000), std::string(700, 'p'));
        if (store.Commit() != CommitResult::Written) _exit(3);
        if (write(ackFd, &counter, sizeof counter) != sizeof counter) _exit(4);
    }
}

struct Snapshot {
    std::string error;  // empty when the file is sound and consistent
    int32_t counter = 0;
};

// Checks a frame's keys agree with each other: a torn transaction would mix two frames.
std::string CheckFrame(int32_t counter, int32_t twice, const std::string& text, float half, bool hasOdd, int32_t odd) {
    if (counter == 0) return "";
    if (twice != counter * 2) return "double " + std::to_string(twice) + " for counter " + std::to_string(counter);
    if (text != "frame " + std::to_string(counter)) return "text '" + text + "' for counter " + std::to_string(counter);
    if (half != static_cast<float>(counter) * 0.5f) return "half does not match counter " + std::to_string(counter);
    if (hasOdd != (counter % 5 != 0) || (hasOdd && odd != counter)) return "odd key inconsistent at " + std::to_string(counter);
    return "";
}

// Reads the file with a read-only connection (which leaves the log for the next writer to recover).
Snapshot ReadRaw(const fs::path& file) {
    Snapshot snap;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        snap.error = "cannot open";
        sqlite3_close(db);
        return snap;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (sqlite3_step(st) != SQLITE_ROW || std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
        snap.error = std::string("integrity check: ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    int32_t twice = 0, odd = 0;
    float half = 0.0f;
    bool hasOdd = false;
    std::string text;
    if (snap.error.empty() &&
        sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (key == "counter") snap.counter = sqlite3_column_int(st, 1);
            if (key == "double") twice = sqlite3_column_int(st, 1);
            if (key == "half") half = std::bit_cast<float>(static_cast<uint32_t>(sqlite3_column_int64(st, 1)));
            if (key == "text") text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (key == "odd") {
                hasOdd = true;
                odd = sqlite3_column_int(st, 1);
            }
        }
        sqlite3_finalize(st);
        snap.error = CheckFrame(snap.counter, twice, text, half, hasOdd, odd);
    } else if (snap.error.empty()) {
        // No table yet: the first writer was killed before it created the schema.
        snap.counter = 0;
    }
    sqlite3_close(db);
    return snap;
}

// Opens the file the way the game does (recovery, integrity check, load).
Snapshot ReadAsGame(const fs::path& dir) {
    Snapshot snap;
    LogCapture log;
    PrefStore store(SqlitePrefBackend::Open(dir));
    const auto& backend = *static_cast<SqlitePrefBackend*>(store.backend());
    if (!backend.movedAsideTo().empty() || !backend.isOpen()) {
        snap.error = "the game did not accept the file: " + log.text();
        return snap;
    }
    snap.counter = store.GetInt("counter");
    snap.error = CheckFrame(snap.counter, store.GetInt("double"), store.GetString("text"), store.GetFloat("half"),
                            store.HasKey("odd"), store.GetInt("odd"));
    return snap;
}

TEST(StorageKill, EveryAcknowledgedFrameSurvivesSigkill) {
    test::TempDir dir;
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 40000);

    constexpr int kKills = 40;
    int32_t acknowledged = 0;  // highest counter any writer reported as committed
    int killsWithProgress = 0;
    for (int round = 0; round < kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // room for every acknowledgement: the writer must not block
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            WriterProcess(dir.path(), fds[1]);
        }
        close(fds[1]);
        // Wait for the writer's first committed frame, so the kill lands while frames are being
        // written even on a loaded machine where opening the file takes longer than the delay.
        int32_t last = acknowledged;
        pollfd pfd{fds[0], POLLIN, 0};
        if (poll(&pfd, 1, 20000) == 1) {
            int32_t first = 0;
            if (read(fds[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first)) last = first;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer exited by itself, status " << status;

        // Everything the writer acknowledged is in the pipe now.
        int32_t value = 0;
        while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) last = value;
        close(fds[0]);
        if (last > acknowledged) ++killsWithProgress;

        // Most rounds read the file without touching it (the next writer recovers the log itself);
        // every fifth opens it as the game does.
        const Snapshot snap = round % 5 == 4 ? ReadAsGame(dir.path()) : ReadRaw(dir / "prefs.db");
        ASSERT_EQ(snap.error, "");
        ASSERT_GE(snap.counter, last) << "a committed frame was lost";
        // At most the frame in flight when the kill came can be there unacknowledged.
        ASSERT_LE(snap.counter, last + 1);
        acknowledged = snap.counter;
    }
    // The kills must have landed while frames were being written, not only during start-up.
    EXPECT_GE(killsWithProgress, kKills / 2);
    EXPECT_GT(acknowledged, kKills);
    const auto names = test::FileNames(dir.path());
    for (const std::string& n : names) EXPECT_EQ(n.find("broken"), std::string::npos) << n;
}

// The one-game-per-save lock is the kernel's: while a game holds it another cannot take it, and a
// game killed outright leaves nothing behind that would keep the next start out.
TEST(StorageKill, FolderLockIsReleasedWhenItsHolderIsKilled) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const DataFolderLock lock(dir.path());
        const char held = lock.state() == DataFolderLock::State::Held ? 'y' : 'n';
        if (write(fds[1], &held, 1) != 1) _exit(4);
        for (;;) pause();
    }
    close(fds[1]);
    char held = 0;
    ASSERT_EQ(read(fds[0], &held, 1), 1);
    close(fds[0]);
    ASSERT_EQ(held, 'y');
    {
        const DataFolderLock second(dir.path());
        EXPECT_EQ(second.state(), DataFolderLock::State::HeldByOther);
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const DataFolderLock after(dir.path());
    EXPECT_EQ(after.state(), DataFolderLock::State::Held);
    EXPECT_TRUE(fs::exists(dir / DataFolderLock::kFileName));
}

}  // namespace
}  // namespace lap
