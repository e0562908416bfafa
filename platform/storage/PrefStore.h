#pragma once
// PrefStore: the preference store. 32-bit signed ints, 32-bit floats and strings under
// case-sensitive string keys, kept in a hash map. Every read and write is a map operation: a read
// of an existing key allocates nothing, and writing the value a key already holds changes nothing
// (the menu writes "CurrentCar" every frame; that must not cause a save).
//
// Type rules: each key holds one value of one type. A read with another type than the stored one
// returns the absent value (the default given to the read): GetInt of a key holding a float gives
// the int default. HasKey is true for a value of any type. A write of another type replaces the
// value and its type.
//
// Persistence: with a backend attached (Attach), the keys changed or deleted since the last commit
// are handed to the backend by Commit() in one atomic unit: the StorageSystem commits at the end of
// every frame in which something changed, and commits and flushes when the app goes to the
// background and on quit. Nothing is written when nothing changed. A failed write is logged once
// per run of failures; the values stay in memory and are offered again at later commits (at most
// once per retryInterval() for automatic commits). A store without a backend keeps its values in
// memory only and never has pending changes.
//
// Current store: PlayerPrefs and FundsStore work on PrefStore::Current(): the store set with
// SetCurrent (the app's, or a test's), or else a process-wide memory-only store.
//
// Main thread only. Not copyable.
#include "platform/storage/PrefBackend.h"
#include "platform/storage/PrefValue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lap {

enum class CommitResult {
    NothingToDo,  // no pending changes (or no backend)
    Written,      // the backend stored every pending change
    Failed,       // the backend refused; the changes stay pending
    Postponed,    // an earlier commit failed and the retry interval has not passed yet
};

class PrefStore {
public:
    PrefStore();
    // Same as PrefStore() followed by Attach(backend).
    explicit PrefStore(std::unique_ptr<PrefBackend> backend);
    ~PrefStore();  // if this store is current, the memory-only store becomes current
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // --- the current store --------------------------------------------------------------------
    static PrefStore& Current();
    // nullptr: the process-wide memory-only store becomes current again.
    static void SetCurrent(PrefStore* store);

    // --- backend ------------------------------------------------------------------------------
    // Loads the backend's values and keeps it for commits. Keys already in memory win over loaded
    // ones and are written at the next commit. Replaces an earlier backend (without committing to it).
    void Attach(std::unique_ptr<PrefBackend> backend);
    PrefBackend* backend() const { return backend_.get(); }

    // --- reads (never allocate for an existing key, except GetString of a long string) ---------
    int32_t GetInt(std::string_view key, int32_t absent = 0) const;
    float GetFloat(std::string_view key, float absent = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view absent = {}) const;
    // The stored string without a copy, or null when the key is absent or not a string. Valid until
    // this key is written or deleted, or DeleteAll.
    const std::string* FindString(std::string_view key) const;
    bool HasKey(std::string_view key) const;
    std::optional<PrefType> TypeOf(std::string_view key) const;
    size_t size() const { return liveCount_; }

    // --- writes -------------------------------------------------------------------------------
    void SetInt(std::string_view key, int32_t value);
    // Floats compare by bit pattern: writing -0.0 over 0.0 is a change, NaN over the same NaN is not.
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Visits every key in no particular order. The store must not be changed from inside `visit`.
    void ForEach(const std::function<void(std::string_view key, const PrefValueView& value)>& visit) const;

    // The whole store as one JSON object, keys sorted bytewise, one key per line. Ints as integers,
    // floats always with a decimal point and enough digits to read back the same float (non-finite
    // floats, which JSON cannot hold, as null), strings JSON-escaped (invalid UTF-8 bytes as U+FFFD).
    std::string DumpJson() const;

    // --- commits ------------------------------------------------------------------------------
    bool hasPendingChanges() const;
    // Changes the backend has not stored yet (a DeleteAll counts as one).
    size_t pendingChangeCount() const;
    // Why progress cannot be saved right now, for the player ("progress can't be saved: the disk is
    // full"); empty while saving works or without a backend. See PrefBackend::problem().
    const std::string& saveProblem() const;
    // The frame's commit: writes pending changes, unless an earlier commit failed less than
    // retryInterval() ago.
    CommitResult Commit();
    // Writes pending changes now, whatever failed before (going to the background, quitting, tools).
    CommitResult CommitNow();
    // CommitNow, then makes the stored values durable (Flush of the backend). Returns the commit's
    // result, or Failed if the flush failed.
    CommitResult CommitAndFlush();

    double retryInterval() const { return retryInterval_; }
    void setRetryInterval(double seconds) { retryInterval_ = seconds; }  // default 1 s

    struct Stats {
        uint64_t commits = 0;         // successful backend writes
        uint64_t failedCommits = 0;   // refused backend writes
        uint64_t keysWritten = 0;     // changes handed over in successful writes
    };
    const Stats& stats() const { return stats_; }

    // A number no other PrefStore of this process has, so holders of a store can tell a new store
    // at the same address from the old one (FundsStore).
    uint64_t id() const { return id_; }

private:
    struct Entry {
        PrefType type = PrefType::Int;
        bool live = false;   // false: a deleted key waiting for the commit that removes it
        bool dirty = false;  // listed in dirty_
        int32_t i = 0;
        float f = 0.0f;
        std::string str;
        PrefValueView view() const;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;

    const Entry* find(std::string_view key) const;
    Entry& slot(std::string_view key);  // finds or adds (not live) an entry
    void markDirty(Map::value_type& kv);
    void afterWrite(Map::value_type& kv, bool wasLive);
    CommitResult commit(bool force);
    void loadFrom(PrefBackend& backend);

    Map map_;
    std::vector<Map::value_type*> dirty_;  // entries changed since the last commit
    std::vector<PrefChange> scratch_;      // reused change list handed to the backend
    bool clearAll_ = false;                // DeleteAll since the last commit
    size_t liveCount_ = 0;
    std::unique_ptr<PrefBackend> backend_;
    double retryInterval_ = 1.0;
    bool failing_ = false;                 // the last write failed (logged once per run)
    uint64_t failuresInRow_ = 0;
    std::chrono::steady_clock::time_point lastFailure_{};
    Stats stats_;
    uint64_t id_;
};

}  // namespace lap
