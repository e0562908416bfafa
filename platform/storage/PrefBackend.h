#pragma once
// PrefBackend: where a PrefStore keeps its values between runs. The store does every read and write
// in memory and hands the backend one frame's changes at a time (PrefStore::Commit); the backend
// writes them as one atomic unit or not at all.
//
// Backends: SqlitePrefBackend (prefs.db in the data folder, the game's), RecordingPrefBackend (the
// headless twin: keeps the "file" in memory, records every write, can be told to fail). A store
// without a backend keeps its values in memory only.
// Main thread only.
#include "platform/storage/PrefValue.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lap {

// One changed key. `deleted` keys carry no value.
struct PrefChange {
    std::string_view key;
    bool deleted = false;
    PrefValueView value;
};

// One frame's changes, in no particular order. When `clearAll` is set every stored key is removed
// first (the game erased its saved progress), then `changes` apply. A key appears at most once.
struct PrefChangeSet {
    bool clearAll = false;
    std::span<const PrefChange> changes;
};

class PrefBackend {
public:
    using LoadSink = std::function<void(std::string_view key, const PrefValueView& value)>;

    virtual ~PrefBackend() = default;

    // Hands every stored value to `sink`, once, when the store attaches the backend. A backend that
    // could not read its storage hands nothing (and has logged why).
    virtual void Load(const LoadSink& sink) = 0;

    // Writes the changes as one atomic unit. Returns false when nothing was written; lastError()
    // then says why. The store keeps the changes in memory and offers them again later.
    [[nodiscard]] virtual bool Write(const PrefChangeSet& changes) = 0;

    // True when the next Write must carry every live key (and the pending deletions), because the
    // storage under the backend may lack values the store has (it was reopened, or a fresh file
    // replaced one that could not be used). Cleared by a successful Write.
    virtual bool wantsEverything() const { return false; }

    // Makes everything written so far durable against power loss as well as a crash (the app goes
    // to the background or quits). Returns false with lastError() on failure.
    [[nodiscard]] virtual bool Flush() { return true; }

    // Human-readable reason of the last failed Write or Flush.
    virtual const std::string& lastError() const = 0;

    // Why progress cannot be saved right now, as one line for the player and the log ("progress
    // can't be saved: the disk is full"); empty while saving works. Set when the storage was found
    // unusable at start and by each failed Write; cleared by a successful one.
    virtual const std::string& problem() const {
        static const std::string none;
        return none;
    }

    // Where the values live, for log lines ("/home/u/.local/share/lapline/prefs.db", "memory").
    virtual std::string describe() const = 0;
};

}  // namespace lap
