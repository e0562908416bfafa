#include "app/Launcher.h"

#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "platform/storage/StorageSystem.h"

#include <chrono>
#include <cstdio>

namespace lap::app {

namespace {

void registerScenes(Engine& engine) {
    // The boot scene; the menu issue gives it its real content.
    engine.RegisterScene({0, "Boot", [](Scene& s) { s.CreateGameObject("Boot"); }, {}});
}

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace

// The saved store for the whole run: opened before the engine, released after it.
class SavedProgress {
public:
    explicit SavedProgress(const Options& options)
        : store_(SqlitePrefBackend::Open(ResolveDataFolder(options.dataDir))) {
        PrefStore::SetCurrent(&store_);
        auto funds = FundsConfig::Load(GameDataDir() / "config" / "storage.json");
        if (!funds.ok()) Log::Warn("{}", funds.error);
        FundsStore::Configure(std::move(funds.config));
    }
    ~SavedProgress() {
        FundsStore::Discard();
        PrefStore::SetCurrent(nullptr);
    }
    PrefStore& store() { return store_; }

private:
    PrefStore store_;
};

static int RunEngine(const Options& options, PrefStore& store) {
    Engine engine;
    engine.AddSystem<StorageSystem>(store);
    engine.setSynchronousLoads(options.headless);
    registerScenes(engine);
    engine.LoadSceneNow(0);

    const int frames = options.frames;
    if (options.headless) {
        if (frames < 0) {
            Log::Info("headless run without --frames: running until the game quits");
            while (!engine.quitRequested()) engine.Frame(1.0f / 60.0f);
        } else {
            engine.RunFrames(frames);
        }
    } else {
        Log::Error("no window backend in this build; run with --headless");
        return 1;
    }
    engine.Shutdown();
    return 0;
}

int RunGame(const Options& options) {
    Random::InitState(options.seed ? *options.seed : clockSeed());
    SavedProgress saved(options);
    int code = RunEngine(options, saved.store());
    if (options.dumpPrefs) std::puts(saved.store().DumpJson().c_str());
    return code;
}

}  // namespace lap::app
