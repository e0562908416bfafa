#pragma once
// `lapline --race L ...`: stores the race choices as the menu would, loads the level's scene,
// taps start (the autopilot does, when asked for), and reports the result.
#include "app/CommandLine.h"
#include "platform/scene/Object.h"

#include <optional>
#include <string>

namespace lap {
class Engine;
}
namespace lap::game {
class GameUI;
}

namespace lap::app {

// Checks the choices against the game's data (the car index against the garage list) and stores
// them: "CurrentLevelNumber", "GameMode" with "MaxLaps", "CurrentCar", "ControlMode".
// An out-of-range choice gives exit code 2 and a message; car files that cannot be loaded give 1.
struct RaceChoiceResult {
    int exitCode = 0;
    std::string message;
};
RaceChoiceResult StoreRaceChoices(const Options& options);

// After the race scene is loaded: puts the autopilot on the main camera (with --autopilot), or taps
// start. Returns false when the scene has no race controller.
bool BeginRace(Engine& engine, const Options& options);

// The player's car wears its stored paint, as it would coming from the garage.
void PaintPlayerCar();

// The one-line result once the player's results are shown; empty before. In the free-style arena,
// which has no finish, the airtime score after a minute of driving. `controller` keeps the race
// controller between calls (the loop asks every frame): it is looked up only while it reads null,
// at the first call and after a restart replaced the scene.
std::optional<std::string> RaceResultLine(Ref<game::GameUI>& controller);

}  // namespace lap::app
