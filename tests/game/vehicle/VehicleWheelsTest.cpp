#include "TestCar.h"

#include "platform/physics/BoxCollider.h"
#include "platform/physics/WheelHit.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lap;
using namespace lap::game;
using lap::test::CarWorld;
using lap::test::MakeTestCar;
using lap::test::TestCar;

namespace {

PrefabRef EffectPrefab() {
    return std::make_shared<Prefab>("Dust", [](GameObject& root) {
        auto* ps = root.AddComponent<ParticleSystem>();
        ps->emission.enabled = false;
    });
}

int CountChildren(const GameObject& root, const std::string& name) {
    int n = 0;
    for (Transform* c : root.transform().children()) n += c->gameObject().name == name ? 1 : 0;
    return n;
}

VehicleControl::HitGround Surface(const char* tag, bool grounded, Color colour) {
    static const AudioClipPtr skid = AudioClip::FromFloat("skid", 8000, 1, std::vector<float>(8000, 0.1f));
    VehicleControl::HitGround g;
    g.brakeSound = skid;
    g.groundSound = skid;
    g.tag = tag;
    g.grounded = grounded;
    g.brakeColor = colour;
    return g;
}

}  // namespace

// Brakes by input: coasting 1000 on every wheel, none under throttle, brakePower on all four under
// the brake pedal, and the hand brake only on the back axle (the front keeps what it had).
TEST(VehicleWheels, BrakeTorquesByInput) {
    struct Case { const char* name; float fwd, back; bool hand; float front, rear; };
    const Case cases[] = {
        {"coasting", 0.0f, 0.0f, false, 1000.0f, 1000.0f},
        {"throttle", 1.0f, 0.0f, false, 0.0f, 0.0f},
        {"brake pedal", 0.0f, -1.0f, false, 8000.0f, 8000.0f},
        {"hand brake while coasting", 0.0f, 0.0f, true, 1000.0f, 8000.0f},
        {"hand brake under throttle", 1.0f, 0.0f, true, 0.0f, 8000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        GameUI* ui = w.AddRaceController();
        ui->gameStart = true;
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
        w.Run(0.5f);
        car.vc->currentGear = 2;  // moving forward: the pedal brakes instead of selecting reverse
        car.vc->accelFwd = c.fwd;
        car.vc->accelBack = c.back;
        w.Run(0.02f);
        // The hand brake reaches the brakes through the start hold (touch input clears `brake`).
        if (c.hand) {
            ui->gameStart = false;
            car.vc->accelFwd = c.fwd;
            w.Run(0.02f);
        }
        EXPECT_FLOAT_EQ(car.wheels[0]->brakeTorque(), c.front);
        EXPECT_FLOAT_EQ(car.wheels[1]->brakeTorque(), c.front);
        EXPECT_FLOAT_EQ(car.wheels[2]->brakeTorque(), c.rear);
        EXPECT_FLOAT_EQ(car.wheels[3]->brakeTorque(), c.rear);
    }
}

// Steering authority falls with speed; the back axle counter-steers by the same angle.
TEST(VehicleWheels, SteeringAnglesFollowSpeed) {
    struct Case { float speed; float steer; float front; };
    const Case cases[] = {
        {0.0f, 1.0f, 25.0f},     // full lock up to speed 25
        {20.0f, -1.0f, -25.0f},
        {50.0f, 0.5f, 6.25f},    // half lock at 50
        {100.0f, 1.0f, 6.25f},   // a quarter at 100
        {700.0f, 1.0f, 1.0f},    // never below 1 degree
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CarWorld w;
        GameUI* ui = w.AddRaceController();
        ui->gameStart = true;
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
        w.Run(0.2f);
        car.vc->steer = c.steer;  // touch scheme without a panel: steer stays as written
        car.body->setVelocity({0.0f, 0.0f, c.speed / game::VehicleControl::kSpeedPerMps});
        w.Run(0.02f);
        EXPECT_NEAR(car.wheels[0]->steerAngle(), c.front, 0.05f);
        EXPECT_NEAR(car.wheels[1]->steerAngle(), c.front, 0.05f);
        EXPECT_NEAR(car.wheels[2]->steerAngle(), -c.front, 0.05f);
        EXPECT_NEAR(car.wheels[3]->steerAngle(), -c.front, 0.05f);
    }
    // Held on the brakes the wheels ease toward the target (2 % per step) instead of jumping; the
    // back axle is set to minus the eased value of its own angle.
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    w.Run(0.2f);
    car.vc->brake = true;  // outside a race nothing clears it
    car.vc->steer = 1.0f;
    w.Run(0.02f);
    EXPECT_NEAR(car.wheels[0]->steerAngle(), 0.02f * 25.0f, 1e-3f);
    EXPECT_NEAR(car.wheels[2]->steerAngle(), -0.02f * 25.0f, 1e-3f);
    w.Run(0.02f);
    EXPECT_NEAR(car.wheels[0]->steerAngle(), 0.5f + 0.02f * (25.0f - 0.5f), 1e-3f);
    EXPECT_NEAR(car.wheels[2]->steerAngle(), -(-0.5f + 0.02f * (25.0f + 0.5f)), 1e-3f);
}

// The motor torque grows toward ten times the torque term while the wheel is below the target.
TEST(VehicleWheels, MotorTorqueBuildsGeometrically) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    w.Run(0.5f);
    car.vc->accelFwd = 1.0f;
    w.Run(0.02f);
    const float t1 = car.wheels[0]->motorTorque();
    const float term1 = car.vc->torqueTerm();
    EXPECT_NEAR(t1, term1, 1e-3f);  // from 0: T
    w.Run(0.02f);
    EXPECT_NEAR(car.wheels[0]->motorTorque(), car.vc->torqueTerm() + 0.9f * t1, 1e-2f);
    // Released: the torque is left as it was while the decaying target (10 % per step) is still
    // above the wheel's revolutions, then cut.
    w.Run(1.0f);
    const float held = car.wheels[0]->motorTorque();
    car.vc->accelFwd = 0.0f;
    w.Run(0.02f);
    EXPECT_FLOAT_EQ(car.wheels[0]->motorTorque(), held);
    w.Run(2.0f);
    for (WheelCollider* wc : car.wheels) EXPECT_EQ(wc->motorTorque(), 0.0f);
}

// A held car revs from the accel * idleRPM sample; a car without a driven axle gets no throttle.
TEST(VehicleWheels, EngineSampleWhileHeldAndNoDrivenAxle) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = false;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    car.vc->accelFwd = 0.6f;
    w.Run(3.0f);
    EXPECT_NEAR(car.vc->motorRPM, 0.6f * 500.0f * 9.0f, 30.0f);  // sample 300 rpm times first gear
    car.vc->carWheels.wheels.frontWheelDrive = false;
    car.vc->carWheels.wheels.backWheelDrive = false;
    ui->gameStart = true;
    w.Run(0.04f);
    EXPECT_EQ(car.vc->accel, 0.0f);
}

TEST(VehicleWheels, VisibleWheelsSpinSteerAndSettle) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    w.Run(1.0f);
    for (int i = 0; i < 4; ++i) {
        const auto& wc = car.vc->wheels[static_cast<size_t>(i)];
        const float y = car.models[static_cast<size_t>(i)]->localPosition().y;
        EXPECT_LE(y, wc.pos_y + 1e-5f);                                  // never above the rest marker
        EXPECT_GE(y, wc.startPos.y - car.vc->carWheels.setting.Distance - 1e-3f);
    }
    car.vc->accelFwd = 1.0f;
    car.vc->steer = 0.6f;
    w.Run(1.0f);
    const auto& fr = car.vc->wheels[0];
    EXPECT_GT(fr.rotation, 0.0f);
    EXPECT_LT(fr.rotation, 360.0f);
    EXPECT_GT(fr.rotation2, 0.0f);  // follows the collider's steering angle
    const Quaternion expected = Quaternion::Euler(fr.rotation, fr.rotation2, 0.0f);
    EXPECT_NEAR(Quaternion::Angle(car.models[0]->localRotation(), expected), 0.0f, 0.05f);
    // The shadow lies flat and turns with the car.
    const float yaw = car.root->transform().eulerAngles().y;
    EXPECT_NEAR(Quaternion::Angle(car.vc->shadow ? car.vc->shadow->rotation() : Quaternion::Euler(90, yaw + 90, 0),
                                  Quaternion::Euler(90.0f, yaw + 90.0f, 0.0f)),
                0.0f, 0.5f);
}

TEST(VehicleWheels, ShadowFollowsTheCarsYaw) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    GameObject* shadow = w.engine.activeScene().CreateGameObject("Shadow", &car.root->transform());
    car.vc->shadow = &shadow->transform();
    car.root->transform().setRotation(Quaternion::Euler(0.0f, 37.0f, 0.0f));
    w.Run(0.02f);
    const float yaw = car.root->transform().eulerAngles().y;
    EXPECT_NEAR(Quaternion::Angle(shadow->transform().rotation(), Quaternion::Euler(90.0f, yaw + 90.0f, 0.0f)), 0.0f, 0.2f);
}

// In the air each wheel off the ground pushes the car down with 5000 N and shows full droop.
TEST(VehicleWheels, AirborneWheelsPushDownAndDroop) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 20.0f, 0});
    w.Run(0.1f);
    const float vy0 = car.body->velocity().y;
    w.Run(0.2f);
    const float accel = (car.body->velocity().y - vy0) / 0.2f;
    EXPECT_NEAR(accel, -(9.81f + 4.0f * 5000.0f / 1200.0f), 0.6f);
    EXPECT_FALSE(car.vc->isGrounded);
    for (int i = 0; i < 4; ++i) {
        const auto& wc = car.vc->wheels[static_cast<size_t>(i)];
        EXPECT_NEAR(car.models[static_cast<size_t>(i)]->localPosition().y, wc.startPos.y - 0.2f, 0.01f);
    }
}

TEST(VehicleWheels, GroundEffectsPerWheel) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    VehicleControl& vc = *car.vc;
    vc.carParticles.brakeParticlePerfab = EffectPrefab();
    // Two entries for the same tag: the later one decides.
    vc.carSetting.hitGround = {Surface("street", false, Color::red()), Surface("street", true, Color::blue())};
    w.Run(0.5f);
    EXPECT_EQ(CountChildren(*car.root, "WheelParticle"), 4);  // one per wheel, made on first contact
    for (const Ref<GameObject>& fx : vc.Particle) {
        ASSERT_TRUE(fx);
        auto* src = fx->GetComponent<AudioSource>();
        ASSERT_NE(src, nullptr);
        EXPECT_FLOAT_EQ(src->spatialBlend(), 1.0f);
        EXPECT_EQ(fx->GetComponent<ParticleSystem>()->startColor, Color::blue());
    }
    // Rolling on a marked surface above speed 5: the effect runs at half volume.
    vc.accelFwd = 1.0f;
    w.Run(2.0f);
    EXPECT_GT(vc.speed, 5.0f);
    for (const Ref<GameObject>& fx : vc.Particle) {
        EXPECT_TRUE(fx->GetComponent<ParticleSystem>()->emission.enabled);
        EXPECT_FLOAT_EQ(fx->GetComponent<AudioSource>()->volume(), 0.5f);
    }
    EXPECT_EQ(CountChildren(*car.root, "WheelParticle"), 4);  // made once
    // The earlier entry alone (not marked): rolling shows nothing, the volume fades.
    vc.carSetting.hitGround = {Surface("street", false, Color::red())};
    w.Run(0.5f);
    for (const Ref<GameObject>& fx : vc.Particle) {
        EXPECT_FALSE(fx->GetComponent<ParticleSystem>()->emission.enabled);
        EXPECT_LT(fx->GetComponent<AudioSource>()->volume(), 0.1f);
        EXPECT_EQ(fx->GetComponent<ParticleSystem>()->startColor, Color::red());
    }
    // A surface tag nobody lists leaves everything unchanged (no colour change).
    vc.carSetting.hitGround = {Surface("grass", true, Color::green())};
    w.Run(0.2f);
    EXPECT_EQ(vc.Particle[0]->GetComponent<ParticleSystem>()->startColor, Color::red());
    // The hand brake (here the start hold) at speed: the back wheels skid, with a volume from the
    // speed; the front wheels (throttle not negative) keep their effect as it was.
    vc.carSetting.hitGround = {Surface("street", false, Color::red())};
    vc.accelFwd = 0.0f;
    ui->gameStart = false;
    w.Run(0.1f);
    ASSERT_GT(vc.speed, 1.0f);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ParticleSystem* ps = vc.Particle[static_cast<size_t>(i)]->GetComponent<ParticleSystem>();
        AudioSource* src = vc.Particle[static_cast<size_t>(i)]->GetComponent<AudioSource>();
        if (i >= 2) {
            EXPECT_TRUE(ps->emission.enabled);
            EXPECT_TRUE(src->isPlaying());
            EXPECT_NEAR(src->volume(), std::clamp(vc.speed / 60.0f, 0.0f, 1.0f), 0.05f);
        } else {
            EXPECT_FALSE(ps->emission.enabled);  // unchanged from the rolling-off state above
        }
    }
}
