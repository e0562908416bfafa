#include "app/Launcher.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"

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

int RunGame(const Options& options) {
    Random::InitState(options.seed ? *options.seed : clockSeed());
    Engine engine;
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

}  // namespace lap::app
