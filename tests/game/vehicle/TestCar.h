#pragma once
// A small car built by hand for the VehicleControl tests: a 1200 kg box body on four default-sized
// wheels, with lights and engine sources, on a flat static ground tagged "street". Independent of
// the car files, so a tuning change there never moves these tests.
#include "game/race/GameUI.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Light.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Prefab.h"
#include "platform/storage/PrefStore.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace lap::test {

struct TestCar {
    GameObject* root = nullptr;
    game::VehicleControl* vc = nullptr;
    Rigidbody* body = nullptr;
    std::array<WheelCollider*, 4> wheels{};  // FR, FL, BR, BL
    std::array<Transform*, 4> models{};
    Light* brakeLight = nullptr;
    Light* reverseLight = nullptr;
};

struct TestCarOptions {
    game::VehicleMode mode = game::VehicleMode::Player;
    game::ControlMode control = game::ControlMode::simple;
    float maxSteerAngle = 25.0f;
    bool automatic = true;
    float wheelWeight = 1000.0f;  // kg per wheel (the car's default)
};

// Builds the car as a prefab (so the set-up runs once with every field in place) and places it on
// the ground at `at` (the root sits at wheel-centre height, 0.4 m).
inline TestCar MakeTestCar(const Vector3& at, const TestCarOptions& o = {}) {
    TestCar car;
    const char* names[4] = {"FR", "FL", "BR", "BL"};
    const Vector3 pos[4] = {{0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, -1.3f}, {-0.8f, 0.0f, -1.3f}};
    Prefab prefab("TestCar", [&](GameObject& root) {
        Scene& s = root.scene();
        car.root = &root;
        car.body = root.AddComponent<Rigidbody>();
        car.body->setMass(1200.0f);
        car.body->setCollisionDetectionMode(CollisionDetectionMode::Continuous);
        GameObject* shell = s.CreateGameObject("Body", &root.transform());
        shell->transform().setLocalPosition({0.0f, 0.35f, 0.0f});
        shell->AddComponent<BoxCollider>()->setSize({1.8f, 0.9f, 4.2f});
        auto* vc = root.AddComponent<game::VehicleControl>();
        car.vc = vc;
        vc->vehicleMode = o.mode;
        vc->controMode = o.control;
        vc->carSetting.maxSteerAngle = o.maxSteerAngle;
        vc->carSetting.automatic = o.automatic;
        vc->carSetting.shiftCentre = {0.0f, -0.1f, 0.0f};
        vc->carSetting.hitGround.push_back(game::VehicleControl::HitGround{});
        vc->carWheels.setting.Weight = o.wheelWeight;
        for (int i = 0; i < 4; ++i) {
            GameObject* model = s.CreateGameObject(std::string("Wheel") + names[i], &root.transform());
            model->transform().setLocalPosition(pos[i] + Vector3{0.0f, 0.1f, 0.0f});
            GameObject* wcObj = s.CreateGameObject(std::string("Wheel") + names[i] + "Collider", &root.transform());
            wcObj->transform().setLocalPosition(pos[i] + Vector3{0.0f, 0.1f, 0.0f});
            car.wheels[static_cast<size_t>(i)] = wcObj->AddComponent<WheelCollider>();
            car.models[static_cast<size_t>(i)] = &model->transform();
        }
        auto& cw = vc->carWheels.wheels;
        cw.frontRight = car.models[0];
        cw.frontLeft = car.models[1];
        cw.backRight = car.models[2];
        cw.backLeft = car.models[3];
        cw.frontRightWC = car.wheels[0];
        cw.frontLeftWC = car.wheels[1];
        cw.backRightWC = car.wheels[2];
        cw.backLeftWC = car.wheels[3];
        GameObject* bl = s.CreateGameObject("BrakeLight", &root.transform());
        car.brakeLight = bl->AddComponent<Light>();
        vc->carLights.brakeLights.push_back(car.brakeLight);
        GameObject* rl = s.CreateGameObject("ReverseLight", &root.transform());
        car.reverseLight = rl->AddComponent<Light>();
        vc->carLights.reverseLights.push_back(car.reverseLight);
        const char* sources[] = {"EngineIdle", "EngineLow", "EngineHigh", "Nitro", "Collision", "Crash", "SwitchGear"};
        Ref<AudioSource>* slots[] = {&vc->carSounds.IdleEngine, &vc->carSounds.LowEngine, &vc->carSounds.HighEngine,
                                     &vc->carSounds.nitro,      &vc->carSounds.carCollision, &vc->carSounds.carCrash,
                                     &vc->carSounds.switchGear};
        // A short click stands in for every sound.
        std::vector<float> click(800, 0.0f);
        click[10] = 0.5f;
        const AudioClipPtr clip = AudioClip::FromFloat("click", 8000, 1, click);
        for (int i = 0; i < 7; ++i) {
            GameObject* so = s.CreateGameObject(sources[i], &root.transform());
            auto* src = so->AddComponent<AudioSource>();
            src->setPlayOnAwake(false);
            src->setClip(clip);
            *slots[i] = src;
        }
    });
    Instantiate(prefab, at, Quaternion::identity());
    // Outside a race the car jumps to local (0, 0.5, 0) when enabled; put it where the test wants it.
    car.root->transform().setPosition(at);
    return car;
}

// An engine with physics, scripted input, an in-memory store and a flat "street" ground.
class CarWorld {
public:
    CarWorld() {
        PrefStore::SetCurrent(&store);
        physics = engine.AddSystem<PhysicsWorld>();
        auto backend = std::make_unique<ScriptedInput>();
        input = backend.get();
        engine.AddSystem<InputSystem>(std::move(backend));
        GameObject* ground = engine.activeScene().CreateGameObject("Ground");
        ground->tag = "street";
        ground->transform().setPosition({0.0f, -0.5f, 0.0f});
        ground->AddComponent<BoxCollider>()->setSize({2000.0f, 1.0f, 2000.0f});
    }
    ~CarWorld() { PrefStore::SetCurrent(nullptr); }
    CarWorld(const CarWorld&) = delete;
    CarWorld& operator=(const CarWorld&) = delete;

    // A race controller on a main camera, switched off so that only its fields matter.
    game::GameUI* AddRaceController() {
        GameObject* cam = engine.activeScene().CreateGameObject("Main Camera");
        cam->tag = "MainCamera";
        ui = cam->AddComponent<game::GameUI>();
        ui->setEnabled(false);
        for (Ref<GameObject>* panel : {&ui->ButtonsUI, &ui->WheelSteerUI, &ui->AccelUI}) {
            GameObject* p = engine.activeScene().CreateGameObject("Panel");
            p->SetActive(false);
            *panel = p;
        }
        return ui;
    }
    void Run(float seconds) { engine.RunFrames(static_cast<int>(seconds * 50.0f + 0.5f), 0.02f); }

    PrefStore store;
    Engine engine;
    PhysicsWorld* physics = nullptr;
    ScriptedInput* input = nullptr;
    game::GameUI* ui = nullptr;
};

}  // namespace lap::test
