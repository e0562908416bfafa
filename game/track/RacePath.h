#pragma once
// RacePath: the race set-up, on the scene object named "AIContoller" of every race scene.
// When the scene is created (Awake, before any other race component starts) it:
//   1. sets the opponent power `powerAI` from "GameMode" (Easy 80, Medium 120, Hard 160; else kept);
//   2. picks the player's template PlayerCars["CurrentCar"];
//   3. free style: one copy at slot 0, the chase camera follows it, its AIVehicle is disabled; stop;
//   4. race: InstRaceCar at slot 1 (camera target, follower starts at PlayerStartPoint), then a
//      random opponent AICars[k] at slot 0 with carPower = powerAI and vehicleMode = AICar, its
//      follower starting at AIStartPoint.
// GameUI reads freeStyle, InstRaceCar and InstRaceAICar.
//
// Sound behaviour on bad data (the stored key is never rewritten):
//   - a stored "CurrentCar" outside [0, PlayerCars.size()) races car 0;
//   - the opponent is drawn from the first min(10, AICars.size()) templates;
//   - missing templates or grid slots are logged and the set-up stops without a car, rather
//     than crash; the scene then simply has nothing to race.
// The random draw uses the game's seeded generator (lap::Random), so a seed replays a race.
// Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"
#include "platform/scene/Prefab.h"

#include <cstdint>
#include <vector>

namespace lap {
class GameObject;
class Transform;
}  // namespace lap

namespace lap::game {

class RacePath : public Behaviour {
public:
    struct CarsSettingClass {
        std::vector<PrefabRef> PlayerCars;  // indexed by the stored "CurrentCar"
        std::vector<PrefabRef> AICars;      // opponent templates (10 expected)
    };

    Ref<GameObject> camera;                  // main camera object (VehicleCamera, GameUI)
    bool freeStyle = false;                  // true in the free-style scene
    Ref<Transform> AIStartPoint;             // start waypoint of the opponent
    Ref<Transform> PlayerStartPoint;         // start waypoint of the player's car
    CarsSettingClass Cars;                   // car templates
    std::vector<Ref<Transform>> racerPositions;  // grid slots: 0 opponent (or free-style car), 1 player
    int32_t powerAI = 60;                    // engine power given to the opponent
    Ref<GameObject> InstRaceCar;             // the created player car (race only)
    Ref<GameObject> InstRaceAICar;           // the created opponent (race only)

    // The free-style car (also set in a race: the player's car). Not part of the race rules'
    // model; the launcher and tests use it to find the player's car in the free-style scene.
    Ref<GameObject> spawnedPlayer;

    // Runs the set-up once; Awake calls it. Safe to call again only in tests on a fresh object.
    void SetUp();

    // How many templates the opponent is drawn from: min(10, count).
    static int opponentCount(size_t templates) { return templates < 10 ? static_cast<int>(templates) : 10; }

protected:
    void Awake() override;

private:
    bool setUpDone_ = false;
};

}  // namespace lap::game
