#pragma once
// MiniTrack: a hand-made race scene without the track builder, for tests that move cars by hand:
// a straight line of waypoint markers along +z closed back to the first, a race controller
// (GameUI) with a results panel, and cars made of a bare VehicleControl (disabled, so only its
// fields take part) and an AIVehicle. Cars have no rigidbody; tests place them with their
// Transform and set the car flags the physics would set (FinishLap at the finish trigger).
// The race runs once `Start()` was called; `gameUIFirst` decides whether the race controller is
// created (and so updates) before or after the cars.
#include "game/race/GameUI.h"
#include "game/track/AIVehicle.h"
#include "game/track/RacePath.h"
#include "game/track/VehicleWay.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/storage/FundsStore.h"
#include "platform/storage/PrefStore.h"

#include <functional>
#include <memory>
#include <vector>

namespace lap::test {

struct MiniTrack {
    struct Options {
        std::vector<float> markerZ{0.0f, 40.0f, 80.0f};  // marker positions along +z (x = 0)
        bool gameUIFirst = true;
        int cars = 2;  // 1: the player only
        // The second car's driver. A computer car without a body always reads as stuck (speed 0), so
        // its stuck countdown blocks its waypoints; tests that move it by hand make it a player car.
        game::VehicleMode opponentMode = game::VehicleMode::AICar;
        bool quiet = true;  // swallow the bare cars' warnings while the scene loads
        bool keys = false;  // a scripted input device (MiniTrack::input) for tests that press keys
        // Runs before the scene loads (stored settings the race scene reads when it starts).
        std::function<void()> prefs;
        // Runs inside the scene build, after the race controller exists (scene references).
        std::function<void(MiniTrack&, Scene&)> decorate;
    };
    static constexpr int kBuildIndex = 50;

    PrefStore store;
    std::unique_ptr<Engine> engine;
    GameObject* camera = nullptr;
    game::GameUI* ui = nullptr;
    game::RacePath* path = nullptr;
    std::vector<Transform*> markers;
    game::VehicleControl* player = nullptr;
    game::VehicleControl* opponent = nullptr;
    game::AIVehicle* playerAI = nullptr;
    game::AIVehicle* opponentAI = nullptr;
    ScriptedInput* input = nullptr;  // with Options::keys

    MiniTrack() : MiniTrack(Options{}) {}
    explicit MiniTrack(const Options& o) {
        PrefStore::SetCurrent(&store);
        FundsStore::Discard();
        if (o.prefs) o.prefs();
        engine = std::make_unique<Engine>();
        engine->setSynchronousLoads(true);
        engine->AddSystem<PhysicsWorld>();
        if (o.keys) {
            auto scripted = std::make_unique<ScriptedInput>();
            input = scripted.get();
            engine->AddSystem<InputSystem>(std::move(scripted));
        }
        engine->RegisterScene({kBuildIndex, "Mini", [this, o](Scene& s) { build(s, o); }, {}});
        engine->RegisterScene({1, "Menu", [](Scene& s) { s.CreateGameObject("Menu"); }, {}});
        std::unique_ptr<LogCapture> quiet;
        if (o.quiet) quiet = std::make_unique<LogCapture>();  // the bare cars warn about their missing wheels
        engine->LoadSceneNow(kBuildIndex);
        engine->RunFrames(1);
    }
    ~MiniTrack() {
        engine->Shutdown();
        engine.reset();
        FundsStore::Discard();
        PrefStore::SetCurrent(nullptr);
    }

    // The race runs (as after the countdown): time flows and gameStart is set.
    void Start() {
        Time::setTimeScale(1.0f);
        ui->isStart = true;
        ui->areYouReady = 0.0f;
        ui->startGameTime = -0.6f;
        ui->gameStart = true;
    }
    void Frames(int n) { engine->RunFrames(n, 1.0f / 60.0f); }
    static void Place(game::VehicleControl* car, float z, float x = 0.0f) {
        car->transform().setPosition({x, 0.0f, z});
    }
    // What the finish trigger does for a car whose final waypoint was reached.
    static void CrossFinish(game::VehicleControl* car) {
        if (car->finishRace) car->FinishLap = true;
    }

private:
    void makeCamera(Scene& s) {
        camera = s.CreateGameObject("Main Camera");
        camera->tag = "MainCamera";
        ui = camera->AddComponent<game::GameUI>();
        ui->FinishPanel = s.CreateGameObject("FinishPanel");
        ui->FinishPanel->SetActive(false);
    }
    game::VehicleControl* makeCar(Scene& s, const char* name, float z, game::VehicleMode mode) {
        GameObject* go = s.CreateGameObject(name);
        go->tag = "Racer";
        go->transform().setPosition({0.0f, 0.0f, z});
        auto* vc = go->AddComponent<game::VehicleControl>();
        vc->setEnabled(false);
        vc->vehicleMode = mode;
        auto* ai = go->AddComponent<game::AIVehicle>();
        ai->next_point = markers.front();
        ai->startPoint = markers.front();
        return vc;
    }
    void build(Scene& s, const Options& o) {
        markers.clear();
        GameObject* line = s.CreateGameObject("Waypoints");
        for (size_t i = 0; i < o.markerZ.size(); ++i) {
            GameObject* m = s.CreateGameObject(std::to_string(i + 1), &line->transform());
            m->transform().setPosition({0.0f, 0.0f, o.markerZ[i]});
            m->AddComponent<game::VehicleWay>();
            markers.push_back(&m->transform());
        }
        for (size_t i = 0; i < markers.size(); ++i)
            markers[i]->gameObject().GetComponent<game::VehicleWay>()->way_next = markers[(i + 1) % markers.size()];
        if (o.gameUIFirst) makeCamera(s);
        GameObject* ctl = s.CreateGameObject("AIContoller");
        path = ctl->AddComponent<game::RacePath>();
        player = makeCar(s, "PlayerCar", -8.0f, game::VehicleMode::Player);
        if (o.cars > 1) opponent = makeCar(s, "OpponentCar", -2.0f, o.opponentMode);
        if (!o.gameUIFirst) makeCamera(s);
        path->InstRaceCar = &player->gameObject();
        if (opponent != nullptr) path->InstRaceAICar = &opponent->gameObject();
        playerAI = player->gameObject().GetComponent<game::AIVehicle>();
        if (opponent != nullptr) opponentAI = opponent->gameObject().GetComponent<game::AIVehicle>();
        // The race controller takes its player from the chase camera; there is none here.
        ui->target = &player->transform();
        if (o.decorate) o.decorate(*this, s);
    }
};

}  // namespace lap::test
