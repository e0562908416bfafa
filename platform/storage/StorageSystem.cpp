#include "platform/storage/StorageSystem.h"

#include "platform/core/Log.h"
#include "platform/storage/PrefStore.h"

namespace lap {

void StorageSystem::OnEndOfFrame() { store_.Commit(); }

void StorageSystem::OnApplicationPause(bool paused) {
    // Going to the background is the last moment a phone app is sure to run: save and make it durable.
    if (paused) store_.CommitAndFlush();
}

void StorageSystem::OnQuit() {
    store_.CommitAndFlush();
    // The last chance to save has passed: what is still unsaved goes with the process, and the
    // player is told so rather than finding it missing at the next start.
    if (const size_t unsaved = store_.pendingChangeCount(); unsaved > 0) {
        const std::string& problem = store_.saveProblem();
        Log::Error("quitting with {} change(s) of this run not saved ({}); {} keeps the progress saved before", unsaved,
                   problem.empty() ? std::string("the save could not be written") : problem,
                   store_.backend() != nullptr ? store_.backend()->describe() : std::string("the save"));
    }
}

}  // namespace lap
