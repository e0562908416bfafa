#pragma once
// StorageSystem: the engine system that saves the preference store. At the end of every frame in
// which something changed it commits the changes (one transaction); when the app goes to the
// background and on quit it commits and flushes, so the saved state is durable. Frames in which
// nothing changed write nothing.
//
// How the app wires storage:
//
//   PrefStore store(SqlitePrefBackend::Open(ResolveDataFolder(options.dataDir)));
//   PrefStore::SetCurrent(&store);                      // PlayerPrefs and FundsStore use it
//   FundsStore::Configure(FundsConfig::Load(gameData / "config/storage.json").config);
//   engine.AddSystem<StorageSystem>(store);             // the store must outlive the engine
//   ... run the game; engine.Shutdown() commits and flushes (OnQuit) ...
//   if (options.dumpPrefs) std::puts(store.DumpJson().c_str());
//   FundsStore::Discard(); PrefStore::SetCurrent(nullptr);
//
// Without an Engine (tests, tools) call store.Commit() / CommitAndFlush() directly.
// Main thread only.
#include "platform/scene/EngineSystem.h"

namespace lap {

class PrefStore;

class StorageSystem : public EngineSystem {
public:
    explicit StorageSystem(PrefStore& store) : store_(store) {}

    void OnEndOfFrame() override;
    void OnApplicationPause(bool paused) override;
    void OnQuit() override;

    PrefStore& store() const { return store_; }

private:
    PrefStore& store_;
};

}  // namespace lap
