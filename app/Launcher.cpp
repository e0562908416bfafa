#include "app/Launcher.h"

#include "app/Backends.h"
#include "app/FrameTimeLog.h"
#include "app/RaceLaunch.h"
#include "app/ReplaySession.h"
#include "app/TelemetryWriter.h"
#include "content/cars/CarTemplates.h"
#include "content/menu/MenuScene.h"
#include "content/race/RaceScene.h"
#include "content/scenes/SaveNotice.h"
#include "content/scenes/SceneRegistry.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipSynth.h"
#include "platform/core/DataPath.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Screenshot.h"
#include "platform/scene/Engine.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/DataFolderLock.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"
#include "platform/storage/SqlitePrefBackend.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/UiSystem.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace lap::app {

namespace {

uint64_t clockSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The saved store for the whole run: opened before the engine, released after it.
class SavedProgress {
public:
    explicit SavedProgress(const std::filesystem::path& folder) : store_(SqlitePrefBackend::Open(folder)) {
        PrefStore::SetCurrent(&store_);
        auto funds = FundsConfig::Load(FundsConfig::DefaultFile());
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

// When a headless run reached each step, for the line it logs at the end (bench/race reads it).
struct RunClock {
    using clock = std::chrono::steady_clock;
    clock::time_point start = clock::now(), saveOpen, backends, scene, firstFrame;
    static double ms(clock::time_point a, clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
};

// Runs frames until the game quits, --frames is reached, or (in a scripted race) the result is in.
struct LoopResult {
    int frames = 0;
    std::optional<std::string> raceResult;
};

LoopResult runLoop(Engine& engine, const Options& options, bool watchRace, RunClock& times, FrameTimeLog& frameTimes) {
    LoopResult r;
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    auto frameEnd = last;
    // A scripted race ends when its result is in; a person at the window plays on.
    const bool stopAtResult = watchRace && (options.headless || options.autopilot) && options.frames < 0;
    // Headless races are bounded so a car that never finishes cannot hang a script: ten minutes.
    const int cap = options.frames >= 0 ? options.frames : (options.headless ? 60 * 600 : -1);
    Ref<game::GameUI> controller;
    while (!engine.quitRequested() && (cap < 0 || r.frames < cap)) {
        float dt = 1.0f / 60.0f;
        // A run of a set number of frames (a screenshot, a script) steps 1/60 s per frame even in a
        // window, so what it shows does not depend on how fast this machine draws.
        if (!options.headless && options.frames < 0) {
            const auto now = clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
        }
        engine.Frame(dt);
        if (r.frames == 0) times.firstFrame = clock::now();
        ++r.frames;
        if (frameTimes.isOpen()) {
            const auto now = clock::now();
            frameTimes.Record(std::chrono::duration<double>(now - frameEnd).count());
            frameEnd = now;
        }
        if (watchRace && !r.raceResult) {
            r.raceResult = RaceResultLine(controller);
            if (r.raceResult) {
                std::printf("%s\n", r.raceResult->c_str()), std::fflush(stdout);
                Log::Info("race result in at frame {}", r.frames);
            }
            if (r.raceResult && stopAtResult) break;
        }
    }
    return r;
}

int runEngine(const Options& options, PrefStore& store, RunClock& times, FrameTimeLog& frameTimes, uint64_t seed,
              const game::Replay* replay) {
    // The telemetry file is the caller's choice of path: one that cannot be written is a usage
    // error, found before anything starts. It outlives the engine, which steps it.
    std::unique_ptr<TelemetryWriter> telemetry;
    if (!options.telemetry.empty()) {
        std::string error;
        telemetry = TelemetryWriter::Open(options.telemetry, &error);
        if (!telemetry) {
            std::fprintf(stderr, "lapline: --telemetry cannot write '%s': %s\n\n%s", options.telemetry.c_str(), error.c_str(),
                         Usage().c_str());
            return 2;
        }
    }
    // The window and services outlive the engine, whose systems use them until it is gone.
    Backends backends;
    Engine engine;
    if (telemetry) engine.AddExternalSystem(telemetry.get());
    engine.setSynchronousLoads(options.headless);
    engine.AddSystem<StorageSystem>(store);
    if (options.headless) {
        backends = InstallHeadless(engine, options);
        // Nobody looks at a headless frame: the screens are laid out (their texts stay current)
        // but not painted, and no render queues are filled.
        backends.ui->SetWillDraw([] { return false; });
        backends.render->SetPaused(true);
    } else {
        std::string error;
        if (!InstallWindowed(engine, options, backends, &error)) {
            Log::Error("cannot open the game window: {} (use --headless to run without one)", error);
            return 1;
        }
    }
    times.backends = RunClock::clock::now();
    // Without a sound device nothing is heard: sounds are named and sized for their sources, but
    // their samples are never made.
    if (auto* audio = engine.GetSystem<AudioSystem>(); audio != nullptr && !audio->backend().hasDevice() &&
                                                      !ClipSynth::Shared().options().deferred) {
        ClipSynth::Options silent = ClipSynth::Shared().options();
        silent.deferred = true;
        ClipSynth::ConfigureShared(std::move(silent));
    }
    // A replay drives the cars as they were made for the race it recorded.
    const bool desktopCars = replay != nullptr ? replay->desktopControls : !options.headless && !options.autopilot;
    if (desktopCars) {
        // At a desktop the player drives with the keyboard, a gamepad and the on-screen controls
        // (mouse or touch) at once: player cars keep the touch scheme chosen in the menu and read
        // the named axes too. Scripted runs keep the cars' own scheme alone, so the autopilot uses
        // the on-screen controls.
        content::CarPrefabOptions cars;
        cars.controlMode = game::ControlMode::touch;
        cars.keysAndPadToo = true;
        auto loaded = content::CarTemplates::Load(content::CarLoader::DataDir(), cars);
        if (loaded.ok()) content::CarTemplates::SetShared(loaded.set);
    }
    content::RegisterGameScenes(engine);
    content::SaveNotice::Create(engine);  // says on screen when progress cannot be saved

    if (replay != nullptr) {
        engine.LoadSceneNow(content::RaceBuildIndex(replay->level));
        BeginPlayback(engine, *replay);
        const std::optional<std::string> result = RunPlayback(engine, *replay, backends.window);
        int code = 0;
        if (!replay->resultLine.empty() && result != replay->resultLine) {
            Log::Error("the replay ended {} than it was recorded: '{}' against '{}'", result ? "otherwise" : "sooner",
                       result.value_or("no result"), replay->resultLine);
            code = 1;
        }
        engine.Shutdown();
        content::FinishBootWarmUp();
        return code;
    }

    const bool race = options.race.has_value();
    if (race) {
        const RaceChoiceResult choices = StoreRaceChoices(options);
        if (choices.exitCode != 0) {
            std::fprintf(stderr, "lapline: %s\n", choices.message.c_str());
            return choices.exitCode;
        }
        engine.LoadSceneNow(content::RaceBuildIndex(*options.race));
        BeginRecording(engine, *options.race, seed, desktopCars);
        if (!BeginRace(engine, options)) return 1;
    } else {
        engine.LoadSceneNow(0);
    }

    times.scene = RunClock::clock::now();
    const LoopResult loop = runLoop(engine, options, race, times, frameTimes);
    if (options.headless && loop.frames > 0) {
        const auto end = RunClock::clock::now();
        Log::Info("headless run: start-up {:.1f} ms (save {:.1f}, backends {:.1f}, scene {:.1f}, first frame {:.1f}); "
                  "{} frames, {:.2f} s of game time in {:.3f} s",
                  RunClock::ms(times.start, times.firstFrame), RunClock::ms(times.start, times.saveOpen),
                  RunClock::ms(times.saveOpen, times.backends), RunClock::ms(times.backends, times.scene),
                  RunClock::ms(times.scene, times.firstFrame), loop.frames, loop.frames / 60.0,
                  RunClock::ms(times.start, end) / 1000.0);
    }
    int code = 0;
    if (std::string error; !frameTimes.Close(&error)) {
        Log::Error("{}", error);
        code = 1;
    }
    if (!options.record.empty()) {
        std::string error;
        const game::Replay* rec = FinishRecording(loop.raceResult);
        if (rec == nullptr) {
            Log::Error("no replay written to '{}': the race scene records nothing", options.record);
            code = 1;
        } else if (!WriteReplayFile(options.record, *rec, &error)) {
            Log::Error("no replay written to '{}': {}", options.record, error);
            code = 1;
        } else {
            Log::Info("replay written to '{}' ({} frames, {} steps)", options.record, rec->frameCount(), rec->stepCount());
        }
    }
    if (race && !loop.raceResult && (options.headless || options.autopilot) && options.frames < 0) {
        Log::Error("the race did not finish within {} frames", loop.frames);
        code = 1;
    }
    if (!options.screenshot.empty()) {
        std::string error;
        if (backends.render == nullptr || !Screenshot::WritePng(*backends.render, options.screenshot, &error)) {
            Log::Error("no screenshot written to '{}': {}", options.screenshot, error.empty() ? "no renderer" : error);
            code = code ? code : 1;
        } else {
            Log::Info("screenshot written to '{}'", options.screenshot);
        }
    }
    engine.Shutdown();
    content::FinishBootWarmUp();
    return code;
}

}  // namespace

// `--replay FILE`: the recorded race again, on a store of its own (the player's save is untouched).
static int runReplay(const Options& options, RunClock& times, FrameTimeLog& frameTimes) {
    std::string error;
    std::optional<game::Replay> replay = LoadReplayFile(options.replay, &error);
    if (!replay) {
        std::fprintf(stderr, "lapline: cannot play '%s': %s\n", options.replay.c_str(), error.c_str());
        return 1;
    }
    Random::InitState(replay->seed);
    PrefStore store;
    FillStore(store, *replay);
    PrefStore::SetCurrent(&store);
    auto funds = FundsConfig::Load(FundsConfig::DefaultFile());
    if (!funds.ok()) Log::Warn("{}", funds.error);
    FundsStore::Configure(std::move(funds.config));
    const int code = runEngine(options, store, times, frameTimes, replay->seed, &*replay);
    if (options.dumpPrefs) std::puts(store.DumpJson().c_str());
    FundsStore::Discard();
    PrefStore::SetCurrent(nullptr);
    return code;
}

int RunGame(const Options& options) {
    RunClock times;
    Random::InitState(options.seed ? *options.seed : clockSeed());
    // Before anything else, so a path that cannot be written costs the player nothing: a usage
    // error, like one of --telemetry.
    FrameTimeLog frameTimes;
    if (std::string error; !options.frameTimes.empty() && !frameTimes.Open(options.frameTimes, &error)) {
        std::fprintf(stderr, "lapline: %s\n\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (!options.replay.empty()) return runReplay(options, times, frameTimes);
    const uint64_t seed = options.seed ? *options.seed : clockSeed();
    Random::InitState(seed);
    const std::filesystem::path folder = ResolveDataFolder(options.dataDir);
    // Before the save is opened: a second game would load progress the first is about to change.
    const DataFolderLock lock(folder);
    if (lock.state() == DataFolderLock::State::HeldByOther) {
        std::fprintf(stderr, "lapline: Lapline is already running with this save (%s)\n", folder.string().c_str());
        return 1;
    }
    if (lock.state() == DataFolderLock::State::Unavailable)
        Log::Info("no lock on the data folder '{}' ({}): a second game on it would not be noticed", folder.string(),
                  lock.reason());
    SavedProgress saved(folder);
    times.saveOpen = RunClock::clock::now();
    const int code = runEngine(options, saved.store(), times, frameTimes, seed, nullptr);
    if (options.dumpPrefs) std::puts(saved.store().DumpJson().c_str());
    return code;
}

}  // namespace lap::app
