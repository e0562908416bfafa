#include "platform/storage/StorageSystem.h"

#include "platform/storage/PrefStore.h"

namespace lap {

void StorageSystem::OnEndOfFrame() { store_.Commit(); }

void StorageSystem::OnApplicationPause(bool paused) {
    // Going to the background is the last moment a phone app is sure to run: save and make it durable.
    if (paused) store_.CommitAndFlush();
}

void StorageSystem::OnQuit() { store_.CommitAndFlush(); }

}  // namespace lap
