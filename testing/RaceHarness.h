#pragma once
// RaceHarness: a headless game for race tests and benchmarks. One Engine with the headless twins
// of every device (scripted input, null audio that records, null renderer, the UI system at
// 1920x1080), the real physics, an in-memory preference store (PlayerPrefs and the funds store
// read it), synchronous scene loads and a fixed seed. The race scenes of every level are
// registered by build index, with a tiny menu scene (1) so a return to the menu has somewhere to go.
//
//   RaceHarness h;                                   // seed 1
//   h.ChooseRace(3, "Hard", 0, "Buttons");           // stored as the menu would store them
//   h.LoadRace(3);                                   // builds scene 6
//   h.AttachAutopilot();                             // the player's car drives itself
//   h.TapToStart();
//   bool done = h.RunUntilFinished(300.0f);          // simulated seconds
#include "platform/core/Vector3.h"
#include "platform/scene/Engine.h"
#include "platform/storage/PrefStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lap {
class InputBackend;
class ScriptedInput;
class PhysicsWorld;
class NullAudioBackend;
namespace game {
class GameUI;
class RacePath;
class VehicleCamera;
class VehicleControl;
class AIVehicle;
class Autopilot;
}  // namespace game
}  // namespace lap

namespace lap::test {

class RaceHarness {
public:
    // Wall time spent in the physics world's fixed steps (marker systems around it).
    struct StepTimer {
        double seconds = 0.0;
        uint64_t steps = 0;
    };
    struct Options {
        uint64_t seed = 1;
        StepTimer* physicsTimer = nullptr;  // when set, physics steps are timed
        bool ui = true;       // the UI system (layout and draw list) and the null renderer
        bool audio = true;    // the null audio backend
        int physicsSubsteps = 2;
        // A device layer instead of the scripted input (the SDL backend fed synthetic events);
        // input() must not be used then.
        std::function<std::unique_ptr<InputBackend>()> inputBackend;
    };
    RaceHarness();
    explicit RaceHarness(const Options& options);
    ~RaceHarness();
    RaceHarness(const RaceHarness&) = delete;
    RaceHarness& operator=(const RaceHarness&) = delete;

    Engine& engine() { return *engine_; }
    PrefStore& store() { return store_; }
    ScriptedInput& input() { return *input_; }
    NullAudioBackend* audio() const { return audio_; }

    // Stores level, difficulty ("" keeps it absent), car and control scheme the way the menu does
    // ("CurrentLevelNumber", "GameMode" with "MaxLaps", "CurrentCar", "ControlMode"), plus the
    // menu's start-up seed of "AxleSteerCon" (1.0), which touch steering needs.
    void ChooseRace(int level, const std::string& difficulty, int car = 0, const std::string& controls = "Buttons");
    // Loads the level's race scene now and runs one frame (so every Start has run).
    void LoadRace(int level);
    // Adds the autopilot to the main camera object.
    game::Autopilot* AttachAutopilot();
    // Presses the tap-to-start control by name.
    bool TapToStart();

    // The race scene's pieces (null when absent).
    game::GameUI* ui() const;
    game::VehicleCamera* chase() const;
    game::RacePath* racePath() const;
    game::VehicleControl* playerCar() const;
    game::VehicleControl* opponentCar() const;
    game::AIVehicle* playerTracker() const;
    game::AIVehicle* opponentTracker() const;

    // Frames of 1/60 s.
    void Run(float seconds);
    void Frames(int n) { engine_->RunFrames(n); }
    bool RunUntil(const std::function<bool()>& done, float maxSeconds);
    // Until the results panel shows (GameUI decided the results); false on timeout.
    bool RunUntilFinished(float maxSeconds);
    // Until both cars have completed their lap; false on timeout.
    bool RunUntilBothFinished(float maxSeconds);

    // Scenes built so far (every load, the first one included).
    int scenesLoaded() const;

    // A hash of every car's pose and velocity and the trackers' times (determinism checks).
    uint64_t CarStateHash() const;

    static constexpr float kFrame = 1.0f / 60.0f;

private:
    PrefStore store_;  // declared first: the engine's storage system commits into it until the end
    std::unique_ptr<Engine> engine_;
    ScriptedInput* input_ = nullptr;
    NullAudioBackend* audio_ = nullptr;
    int* loads_ = nullptr;
    // The scene's pieces, looked up once per loaded scene (the queries walk every object).
    struct Pieces;
    const Pieces& pieces() const;
    mutable std::shared_ptr<Pieces> pieces_;
    mutable int piecesLoad_ = -1;
};

}  // namespace lap::test
