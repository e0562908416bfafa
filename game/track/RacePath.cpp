/*
 * Spawns a level's starting cars once: the saved difficulty gives the opponent's power, the saved
 * car index picks the player's template, and both cars stand on grid slots. Free style ends after
 * the player's car, while a race goes on to a computer opponent. In a race each car's AIVehicle
 * receives its start waypoint, from which it follows the chain and recognises the finish. When a
 * needed slot or template is missing, set-up logs it and stops there, keeping what was already
 * spawned.
 */
#include "game/track/RacePath.h"

#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "game/vehicle/VehicleCamera.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace lap::game {

void RacePath::Awake() { SetUp(); }

void RacePath::SetUp() {
    if (setUpDone_) return;
    // Set before the work, so a set-up that stops early is not retried by a later call.
    setUpDone_ = true;

    // 1. Opponent power by difficulty.
    const std::string mode = Keys::GameMode.get();
    // An empty or unknown mode matches no branch and leaves powerAI at the value it already had.
    if (mode == Keys::GameModes::Easy) powerAI = 80;
    else if (mode == Keys::GameModes::Medium) powerAI = 120;
    else if (mode == Keys::GameModes::Hard) powerAI = 160;

    // 2. The player's template. A stored index outside the list races car 0 (the key is kept).
    const auto& players = Cars.PlayerCars;
    if (players.empty() || players[0] == nullptr) {
        Log::Error("RacePath on '{}': no player car templates; the race cannot be set up", gameObject().name);
        return;
    }
    int n = Keys::CurrentCar.get();
    // The negative test must come before the cast to size_t. With 5 cars, a stored 7 or -1 gives
    // car 0, which was checked above.
    if (n < 0 || n >= static_cast<int>(players.size()) || players[static_cast<size_t>(n)] == nullptr) {
        Log::Warn("RacePath: stored car {} is not in the list of {} cars; racing car 0", n, players.size());
        n = 0;
    }
    const Prefab& playerTemplate = *players[static_cast<size_t>(n)];

    VehicleCamera* chase = nullptr;
    if (GameObject* cam = camera.get()) chase = cam->GetComponent<VehicleCamera>();

    // Gives null both for an index past the grid and for an empty entry, so callers need one test.
    auto slot = [&](size_t i) -> Transform* {
        return i < racerPositions.size() ? racerPositions[i].get() : nullptr;
    };

    // 3. Free style: the player's car alone, no waypoints, no lap timing.
    if (freeStyle) {
        Transform* s0 = slot(0);
        if (s0 == nullptr) {
            Log::Error("RacePath on '{}': free style needs grid slot 0", gameObject().name);
            return;
        }
        GameObject* car = Instantiate(playerTemplate, s0->position(), s0->rotation());
        spawnedPlayer = car;
        if (chase != nullptr) chase->target = &car->transform();
        if (AIVehicle* ai = car->GetComponent<AIVehicle>()) ai->setEnabled(false);
        return;
    }

    // 4. A race: the player at slot 1, a random opponent at slot 0.
    Transform* s0 = slot(0);
    Transform* s1 = slot(1);
    // Both slots are checked before anything is spawned, so a bad grid leaves no lone car.
    if (s0 == nullptr || s1 == nullptr) {
        Log::Error("RacePath on '{}': a race needs grid slots 0 and 1", gameObject().name);
        return;
    }
    GameObject* playerCar = Instantiate(playerTemplate, s1->position(), s1->rotation());
    InstRaceCar = playerCar;
    spawnedPlayer = playerCar;
    if (chase != nullptr) chase->target = &playerCar->transform();
    if (AIVehicle* ai = playerCar->GetComponent<AIVehicle>()) {
        // AIVehicle::Start copies next_point into currentPoint, and lap counting arms when that
        // equals startPoint, so both must be set before Start runs.
        ai->next_point = PlayerStartPoint;
        ai->startPoint = PlayerStartPoint;
    }

    // Draw from the first min(10, count) templates; fewer than ten must not index past the list.
    const int count = opponentCount(Cars.AICars.size());
    if (count <= 0) {
        Log::Error("RacePath on '{}': no opponent templates; racing alone", gameObject().name);
        return;
    }
    const int k = Random::Range(0, count);
    const PrefabRef& aiTemplate = Cars.AICars[static_cast<size_t>(k)];
    if (aiTemplate == nullptr) {
        Log::Error("RacePath on '{}': opponent template {} is missing; racing alone", gameObject().name, k);
        return;
    }
    GameObject* aiCar = Instantiate(*aiTemplate, s0->position(), s0->rotation());
    InstRaceAICar = aiCar;
    if (VehicleControl* vc = aiCar->GetComponent<VehicleControl>()) {
        vc->carSetting.carPower = static_cast<float>(powerAI);
        // AIVehicle senses obstacles and frees a stuck car only in this mode.
        vc->vehicleMode = VehicleMode::AICar;
    }
    if (AIVehicle* ai = aiCar->GetComponent<AIVehicle>()) {
        ai->next_point = AIStartPoint;
        ai->startPoint = AIStartPoint;
    }
}

}  // namespace lap::game
