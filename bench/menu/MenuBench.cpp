// Menu benchmarks, headless (null renderer, null audio, real physics and UI):
//   BM_LaunchToMenuCold   the first launch of the process, frames paced at 60 Hz of real time as a
//                         player sees it: boot scene, its 0.5 s wait (during which a worker makes
//                         the car templates, paint textures and track cards), the menu scene, up
//                         to the first frame in which the race button takes a tap;
//   BM_LaunchToMenuWarm   the same unpaced with those caches warm: the work of a launch (and of a
//                         return from a race) besides the wait;
//   BM_MenuFrame/q        one menu frame (the garage car simulating, the camera orbiting, the UI
//                         laid out and drawn into its list, the render queues gathered) at
//                         quality level q.
// Wall times; frames are simulated at 60 Hz.
#include "app/Backends.h"
#include "app/CommandLine.h"
#include "content/menu/MenuScene.h"
#include "content/race/RaceScene.h"
#include "game/menu/MainMenu.h"
#include "platform/core/Random.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/Button.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace lap;

namespace {

struct Game {
    PrefStore store;
    std::unique_ptr<Engine> engine;
    app::Backends backends;
    Game() {
        PrefStore::SetCurrent(&store);
        FundsStore::Configure(FundsConfig::BuiltIn());
        FundsStore::Discard();
        Random::InitState(1);
        engine = std::make_unique<Engine>();
        engine->setSynchronousLoads(true);
        engine->AddSystem<StorageSystem>(store);
        backends = app::InstallHeadless(*engine, app::Options{});
        engine->RegisterScene(content::MakeBootSceneDef());
        engine->RegisterScene(content::MakeMenuSceneDef());
        for (int level = 0; level <= 8; ++level) engine->RegisterScene(content::MakeRaceSceneDef(level));
    }
    ~Game() {
        engine->Shutdown();
        engine.reset();
        FundsStore::Discard();
        PrefStore::SetCurrent(nullptr);
    }
    // Boot to the first frame in which the menu's race button takes a tap; returns the frames run.
    int Launch(bool paced = false) {
        using clock = std::chrono::steady_clock;
        auto next = clock::now();
        engine->LoadSceneNow(0);
        int frames = 0;
        while (frames < 600) {
            if (paced) {
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            engine->Frame(1.0f / 60.0f);
            ++frames;
            if (engine->activeScene().buildIndex() != 1) continue;
            GameObject* b = GameObject::Find("RaceButton");
            if (b != nullptr && b->GetComponent<ui::Button>()->IsInteractable()) break;
        }
        return frames;
    }
};

void BM_LaunchToMenuCold(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        const int frames = g.Launch(true);
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_LaunchToMenuCold)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LaunchToMenuWarm(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        const int frames = g.Launch();
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_LaunchToMenuWarm)->Unit(benchmark::kMillisecond);

void BM_MenuFrame(benchmark::State& state) {
    Game g;
    g.Launch();
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    for (int i = 0; i < 120; ++i) g.engine->Frame(1.0f / 60.0f);  // settle: the car on its springs
    for (auto _ : state) g.engine->Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations());
    QualitySettings::SetQualityLevel(2);
}
BENCHMARK(BM_MenuFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
