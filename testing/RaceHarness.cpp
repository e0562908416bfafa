/*
 * Runs race scenes in a headless engine at a fixed frame length and exposes the cars, trackers and
 * UI of the loaded race. The constructor makes the in-memory preferences current, adds the systems
 * and registers the scenes. A test then stores its choices with ChooseRace, loads with LoadRace,
 * optionally attaches the autopilot, starts the race and runs frames until a condition holds. The
 * accessors share one cached lookup, which a scene-load counter renews. CarStateHash condenses the
 * cars' state so that two runs can be compared.
 */
#include "testing/RaceHarness.h"

#include "content/race/RaceScene.h"
#include "game/race/Autopilot.h"
#include "game/race/GameUI.h"
#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/core/Random.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/EngineSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/StorageSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"

#include <chrono>
#include <mutex>
#include <cstring>

namespace lap::test {

namespace {
using Clock = std::chrono::steady_clock;
// Stamps the clock that PhysicsEnd reads. The measurement relies on the fixed step reaching
// systems in the order they were added, with the physics world between these two.
struct PhysicsBegin final : EngineSystem {
    Clock::time_point* start;
    explicit PhysicsBegin(Clock::time_point* s) : start(s) {}
    void OnFixedStep(float) override { *start = Clock::now(); }
};
// Adds to the caller's timer without resetting it, so one StepTimer can total several races;
// seconds / steps gives the mean cost of a step.
struct PhysicsEnd final : EngineSystem {
    Clock::time_point* start;
    RaceHarness::StepTimer* timer;
    PhysicsEnd(Clock::time_point* s, RaceHarness::StepTimer* t) : start(s), timer(t) {}
    void OnFixedStep(float) override {
        timer->seconds += std::chrono::duration<double>(Clock::now() - *start).count();
        ++timer->steps;
    }
};
// The harness keeps a pointer to count and uses it both as a statistic and to notice that its
// cached scene pieces are out of date.
struct LoadCounter final : EngineSystem {
    int count = 0;
    void OnSceneLoaded(Scene&) override { ++count; }
};
}  // namespace

RaceHarness::RaceHarness() : RaceHarness(Options{}) {}

RaceHarness::RaceHarness(const Options& options) {
    Random::InitState(options.seed);
    PrefStore::SetCurrent(&store_);
    FundsStore::Discard();
    engine_ = std::make_unique<Engine>();
    engine_->setSynchronousLoads(true);
    if (options.inputBackend) {
        engine_->AddSystem<InputSystem>(options.inputBackend());
    } else {
        auto scripted = std::make_unique<ScriptedInput>();
        // Ownership moves to the engine below; this pointer is for scripting input and stays null
        // with a custom backend.
        input_ = scripted.get();
        engine_->AddSystem<InputSystem>(std::move(scripted));
    }
    if (options.ui) engine_->AddSystem<ui::UiSystem>();
    PhysicsSettings physics;
    physics.substeps = options.physicsSubsteps;
    // Static, so the address held by the two marker systems outlives them. Harnesses in one
    // process share this stamp, so two timed engines must not step at the same time.
    static Clock::time_point stepStart;
    if (options.physicsTimer) engine_->AddSystem<PhysicsBegin>(&stepStart);
    engine_->AddSystem<PhysicsWorld>(physics);
    if (options.physicsTimer) engine_->AddSystem<PhysicsEnd>(&stepStart, options.physicsTimer);
    if (options.audio) {
        auto backend = std::make_unique<NullAudioBackend>();
        audio_ = backend.get();
        engine_->AddSystem<AudioSystem>(std::move(backend));
    }
    // Tied to the ui option, so switching the UI off also leaves out rendering.
    if (options.ui) engine_->AddSystem<RenderSystem>(std::make_unique<NullRenderBackend>());
    engine_->AddSystem<StorageSystem>(store_);
    // Points into a system owned by the engine, so it is valid only as long as engine_ is.
    loads_ = &engine_->AddSystem<LoadCounter>()->count;
    // The race scenes, with their prepared tracks kept for the process: the tests load the same
    // level many times and the track's meshes are the same every time.
    for (int level = 0; level <= 8; ++level) {
        SceneDef def = content::MakeRaceSceneDef(level);
        // Copied before def.prepare is replaced; the wrapper has to call the original function,
        // not itself.
        auto prepare = def.prepare;
        def.prepare = [level, prepare]() -> std::shared_ptr<void> {
            // All nine wrappers come from this one lambda, so they share the same static array and
            // lock, across harnesses too. The size must follow the loop's range of levels, 0 to 8.
            static std::shared_ptr<void> cache[9];
            static std::mutex mutex;
            // Held while preparing, so a second request for the same level waits and gets the
            // finished track instead of building another. Different levels also prepare one at a
            // time.
            std::lock_guard<std::mutex> lock(mutex);
            // A null result is not remembered, so prepare runs again on the next load.
            if (!cache[level]) cache[level] = prepare();
            return cache[level];
        };
        engine_->RegisterScene(std::move(def));
    }
    engine_->RegisterScene({1, "Menu", [](Scene& s) { s.CreateGameObject("Menu"); }, {}});
}

RaceHarness::~RaceHarness() {
    // The engine ends while store_ is still the current store, because its storage system works on
    // it until then.
    engine_->Shutdown();
    engine_.reset();
    FundsStore::Discard();
    PrefStore::SetCurrent(nullptr);
}

void RaceHarness::ChooseRace(int level, const std::string& difficulty, int car, const std::string& controls) {
    using namespace game;
    Keys::CurrentLevelNumber.set(level);
    // An empty difficulty leaves both keys as they were, so a mode and lap count stored by an
    // earlier call on this harness remain.
    if (!difficulty.empty()) {
        Keys::GameMode.set(difficulty);
        Keys::MaxLaps.set(Keys::GameModes::MaxLapsFor(difficulty));
    }
    Keys::CurrentCar.set(car);
    if (!controls.empty()) Keys::ControlMode.set(controls);
    // Seeds only a zero reading, so a nonzero value the test stored beforehand is kept.
    if (Keys::AxleSteerCon.get() == 0.0f) Keys::AxleSteerCon.set(Keys::AxleSteerConSeed);
}

void RaceHarness::LoadRace(int level) {
    engine_->LoadSceneNow(content::RaceBuildIndex(level));
    engine_->RunFrames(1);
}

// Call after LoadRace: the result is null unless a loaded scene has an object tagged MainCamera.
// Each call adds another component.
game::Autopilot* RaceHarness::AttachAutopilot() {
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    return cam != nullptr ? cam->AddComponent<game::Autopilot>() : nullptr;
}

int RaceHarness::scenesLoaded() const { return *loads_; }

bool RaceHarness::TapToStart() { return ui::Button::PressByName("TapToStart"); }

struct RaceHarness::Pieces {
    Ref<game::GameUI> ui;
    Ref<game::VehicleCamera> chase;
    Ref<game::RacePath> path;
    Ref<game::VehicleControl> player, opponent;
    Ref<game::AIVehicle> playerAI, opponentAI;
};

const RaceHarness::Pieces& RaceHarness::pieces() const {
    // Looks everything up again on first use, after another scene load, or while no GameUI has
    // been found. Once ui is set, the other entries stay as found until the next load, so asking
    // before the cars have spawned would keep them null; LoadRace runs a frame first for that
    // reason.
    if (!pieces_ || piecesLoad_ != *loads_ || !pieces_->ui) {
        pieces_ = std::make_shared<Pieces>();
        piecesLoad_ = *loads_;
        Pieces& p = *pieces_;
        p.ui = FindObjectOfType<game::GameUI>();
        p.chase = FindObjectOfType<game::VehicleCamera>();
        p.path = FindObjectOfType<game::RacePath>();
        if (game::RacePath* r = p.path.get()) {
            // Free style keeps the player's car in a different field from a normal race.
            GameObject* me = r->freeStyle ? r->spawnedPlayer.get() : r->InstRaceCar.get();
            if (me != nullptr) {
                p.player = me->GetComponent<game::VehicleControl>();
                p.playerAI = me->GetComponent<game::AIVehicle>();
            }
            // Without a rival, the opponent entries stay null and the accessors return null.
            if (GameObject* rival = r->InstRaceAICar.get()) {
                p.opponent = rival->GetComponent<game::VehicleControl>();
                p.opponentAI = rival->GetComponent<game::AIVehicle>();
            }
        }
    }
    return *pieces_;
}

game::GameUI* RaceHarness::ui() const { return pieces().ui.get(); }
game::VehicleCamera* RaceHarness::chase() const { return pieces().chase.get(); }
game::RacePath* RaceHarness::racePath() const { return pieces().path.get(); }
game::VehicleControl* RaceHarness::playerCar() const { return pieces().player.get(); }
game::VehicleControl* RaceHarness::opponentCar() const { return pieces().opponent.get(); }
game::AIVehicle* RaceHarness::playerTracker() const { return pieces().playerAI.get(); }
game::AIVehicle* RaceHarness::opponentTracker() const { return pieces().opponentAI.get(); }

void RaceHarness::Run(float seconds) { engine_->RunFrames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

bool RaceHarness::RunUntil(const std::function<bool()>& done, float maxSeconds) {
    // Converts the limit to a whole number of frames, rounded to the nearest: 300 s allows 18000.
    return engine_->RunUntil(done, static_cast<int>(maxSeconds / kFrame + 0.5f), kFrame);
}

bool RaceHarness::RunUntilFinished(float maxSeconds) {
    return RunUntil(
        [this] {
            // Fetched anew on each check, so a missing UI or panel simply counts as not finished
            // yet.
            game::GameUI* u = ui();
            return u != nullptr && u->FinishPanel && u->FinishPanel->activeSelf();
        },
        maxSeconds);
}

bool RaceHarness::RunUntilBothFinished(float maxSeconds) {
    return RunUntil(
        [this] {
            game::AIVehicle* a = playerTracker();
            game::AIVehicle* b = opponentTracker();
            // Both trackers must exist, so a race without an opponent runs until the time limit
            // and returns false.
            return a != nullptr && b != nullptr && a->currentLap >= 1 && b->currentLap >= 1;
        },
        maxSeconds);
}

namespace {
// Folds in one byte at a time, multiplying after each xor, so the order of the bytes matters as
// well as their values.
void mix(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
}
void mixFloat(uint64_t& h, float f) { mix(h, &f, sizeof f); }
void mixVec(uint64_t& h, const Vector3& v) {
    mixFloat(h, v.x);
    mixFloat(h, v.y);
    mixFloat(h, v.z);
}
}  // namespace

uint64_t RaceHarness::CarStateHash() const {
    uint64_t h = 1469598103934665603ull;
    // The player goes first, then the opponent; this order is part of the result. An absent car
    // adds nothing to the hash.
    for (game::VehicleControl* car : {playerCar(), opponentCar()}) {
        if (car == nullptr) continue;
        const Transform& t = car->transform();
        mixVec(h, t.position());
        const Quaternion q = t.rotation();
        // Components are taken as stored, so q and -q, the same rotation, hash differently.
        mixFloat(h, q.x);
        mixFloat(h, q.y);
        mixFloat(h, q.z);
        mixFloat(h, q.w);
        if (Rigidbody* body = car->myRigidbody.get()) {
            mixVec(h, body->velocity());
            mixVec(h, body->angularVelocity());
        }
        // Lap times are included, so runs whose cars end in the same pose but with different
        // timing still differ.
        if (const auto* ai = car->gameObject().GetComponent<game::AIVehicle>()) {
            mixFloat(h, ai->playerCurrentTime);
            mixFloat(h, ai->playerLastTime);
            mixFloat(h, ai->timerNumber);
        }
    }
    return h;
}

}  // namespace lap::test
