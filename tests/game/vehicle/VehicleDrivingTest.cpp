#include "TestCar.h"

#include "game/state/Keys.h"
#include "game/track/AIVehicle.h"
#include "platform/input/TouchControls.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace lap;
using namespace lap::game;
using lap::test::CarWorld;
using lap::test::MakeTestCar;
using lap::test::TestCar;
using lap::test::TestCarOptions;

namespace {

float Dist(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

}  // namespace

// Before the race runs every car is held on its brakes; a player pressing the pedal revs but stays.
TEST(VehicleDriving, HeldOnBrakesBeforeTheStart) {
    for (ControlMode mode : {ControlMode::touch, ControlMode::simple}) {
        SCOPED_TRACE(static_cast<int>(mode));
        CarWorld w;
        GameUI* ui = w.AddRaceController();
        ui->gameStart = false;
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = mode});
        w.Run(1.0f);  // settle
        const Vector3 start = car.root->transform().position();
        car.vc->accelFwd = 1.0f;
        w.input->SetAxis("Vertical", 1.0f);
        w.Run(3.0f);
        EXPECT_TRUE(car.vc->brake);
        EXPECT_FLOAT_EQ(car.vc->accel, 1.0f);
        EXPECT_GT(car.vc->motorRPM, 1000.0f);  // revs: the held wheels report accel * idleRPM
        EXPECT_LT(Dist(car.root->transform().position(), start), 0.05f);
        EXPECT_EQ(car.vc->steer, 0.0f);
        // Started: the same pedal drives off.
        ui->gameStart = true;
        w.Run(2.0f);
        EXPECT_FALSE(car.vc->brake);
        EXPECT_GT(Dist(car.root->transform().position(), start), 5.0f);
    }
}

TEST(VehicleDriving, AICarRevsOnceTheIntroEndsAndFollowsItsDriver) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->areYouReady = 1.0f;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.mode = VehicleMode::AICar});
    AIVehicle* ai = car.root->AddComponent<AIVehicle>();
    ai->setEnabled(false);  // only its outputs matter here
    car.vc->AIVehicleScript = ai;
    car.vc->accel = 0.0f;
    w.Run(0.1f);
    EXPECT_EQ(car.vc->accel, 0.0f);
    ui->areYouReady = 0.0f;
    w.Run(0.1f);
    EXPECT_EQ(car.vc->accel, 1.0f);
    EXPECT_TRUE(car.vc->brake);
    ui->gameStart = true;
    ai->steer = 0.3f;
    ai->accel = 0.5f;
    ai->brake = false;
    car.vc->shift = true;
    w.Run(0.1f);
    EXPECT_FLOAT_EQ(car.vc->steer, 0.3f);
    EXPECT_FLOAT_EQ(car.vc->accel, 0.5f);
    EXPECT_FALSE(car.vc->brake);
    EXPECT_FALSE(car.vc->shift);
    // At the final waypoint an AI car stops.
    car.vc->finishRace = true;
    w.Run(0.1f);
    EXPECT_EQ(car.vc->accel, 0.0f);
    EXPECT_EQ(car.vc->steer, 0.0f);
    EXPECT_TRUE(car.vc->brake);
}

TEST(VehicleDriving, PlayerStopsWhenTheRaceIsOver) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    // Light wheels: heavy ones spinning under power keep pushing long after the rear axle locks.
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch, .wheelWeight = 40.0f});
    car.vc->accelFwd = 1.0f;
    w.Run(2.0f);
    EXPECT_GT(car.vc->speed, 10.0f);
    ui->gameFinish = true;
    w.Run(6.0f);
    EXPECT_TRUE(car.vc->brake);
    EXPECT_EQ(car.vc->accel, 0.0f);
    EXPECT_LT(car.vc->speed, 1.0f);
}

// Holding reverse from rest: first gear drops to reverse below speed 5, the input flips, the car
// backs away and the reverse lights come on past speed 2.
TEST(VehicleDriving, ReverseFromRest) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    w.Run(1.0f);
    const Vector3 start = car.root->transform().position();
    car.vc->accelBack = -1.0f;
    w.Run(0.3f);
    EXPECT_EQ(car.vc->currentGear, 0);
    w.Run(2.5f);
    EXPECT_EQ(car.vc->currentGear, 0);
    EXPECT_GT(car.vc->accel, 0.0f);  // flipped: a backward demand is positive in reverse
    const Vector3 moved = car.root->transform().position() - start;
    EXPECT_LT(Vector3::Dot(moved, car.root->transform().forward()), -2.0f);
    EXPECT_GT(car.vc->speed, 2.0f);
    EXPECT_TRUE(car.reverseLight->enabled());
    EXPECT_FLOAT_EQ(car.reverseLight->intensity, 8.0f);
    // Forward pedal again: back into first once slow.
    car.vc->accelBack = 0.0f;
    car.vc->accelFwd = 1.0f;
    w.Run(3.0f);
    EXPECT_GE(car.vc->currentGear, 1);
    EXPECT_FALSE(car.reverseLight->enabled());
}

TEST(VehicleDriving, BrakeLightsFollowBrakingAndStandstill) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    w.Run(0.5f);  // standing: lit (speed < 1), rising 0.5 per step
    EXPECT_TRUE(car.brakeLight->enabled());
    EXPECT_FLOAT_EQ(car.brakeLight->intensity, 8.0f);
    car.vc->accelFwd = 1.0f;
    w.Run(3.0f);
    EXPECT_FALSE(car.brakeLight->enabled());
    EXPECT_EQ(car.brakeLight->intensity, 0.0f);
    car.vc->accelFwd = 0.0f;
    car.vc->accelBack = -1.0f;
    w.Run(0.04f);
    EXPECT_TRUE(car.brakeLight->enabled());
    EXPECT_FLOAT_EQ(car.brakeLight->intensity, 1.0f);  // two steps of 0.5
}

TEST(VehicleDriving, FinishTriggerSetsTheLapFlagOnlyAfterTheLastWaypoint) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    struct Gate { float z; const char* tag; };
    const Gate gates[] = {{20.0f, "FinishColldier"}, {40.0f, "Untagged"}, {60.0f, "FinishColldier"}};
    for (const Gate& g : gates) {
        GameObject* go = w.engine.activeScene().CreateGameObject("Gate");
        go->tag = g.tag;
        go->transform().setPosition({0.0f, 1.0f, g.z});
        auto* box = go->AddComponent<BoxCollider>();
        box->setSize({20.0f, 4.0f, 1.0f});
        box->setIsTrigger(true);
    }
    car.vc->accelFwd = 1.0f;
    w.engine.RunUntil([&] { return car.root->transform().position().z > 30.0f; }, 2000, 0.02f);
    EXPECT_FALSE(car.vc->FinishLap);  // crossed the finish before finishRace: nothing
    car.vc->finishRace = true;
    w.engine.RunUntil([&] { return car.root->transform().position().z > 50.0f; }, 2000, 0.02f);
    EXPECT_FALSE(car.vc->FinishLap);  // another trigger's tag: nothing
    w.engine.RunUntil([&] { return car.vc->FinishLap; }, 500, 0.02f);
    EXPECT_TRUE(car.vc->FinishLap);
    EXPECT_GT(car.root->transform().position().z, 58.0f);
    // While both are set the car brakes.
    w.Run(0.1f);
    EXPECT_TRUE(car.vc->brake);
}

// ---- input schemes ------------------------------------------------------------------------------

TEST(VehicleInput, SimpleSchemeReadsAxesButtonAndShift) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::simple});
    w.input->SetAxis("Horizontal", 1.0f);
    w.input->SetAxis("Vertical", 0.5f);
    w.Run(0.02f);
    EXPECT_FLOAT_EQ(car.vc->steer, 0.2f);  // moves 0.2 per step toward the axis
    EXPECT_FLOAT_EQ(car.vc->accel, 0.5f);
    EXPECT_FALSE(car.vc->brake);
    EXPECT_FALSE(car.vc->shift);
    w.input->SetKey(KeyCode::Space, true);
    w.input->SetKey(KeyCode::RightShift, true);
    w.Run(0.06f);
    EXPECT_FLOAT_EQ(car.vc->steer, 0.8f);
    EXPECT_TRUE(car.vc->brake);
    EXPECT_TRUE(car.vc->shift);
    // The on-screen fields do nothing in this scheme.
    w.input->ReleaseAllKeys();
    w.input->SetAxis("Vertical", 0.0f);
    car.vc->accelFwd = 1.0f;
    w.Run(0.02f);
    EXPECT_EQ(car.vc->accel, 0.0f);
}

TEST(VehicleInput, ManualGearboxShiftsOnPageKeys) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::simple, .automatic = false});
    w.Run(0.5f);
    EXPECT_EQ(car.vc->currentGear, 1);
    w.input->SetKey(KeyCode::PageUp, true);
    w.Run(0.5f);  // held: one press, one shift
    EXPECT_EQ(car.vc->currentGear, 2);
    w.input->SetKey(KeyCode::PageUp, false);
    w.Run(1.0f);
    w.input->SetKey(KeyCode::PageDown, true);
    w.Run(0.02f);
    EXPECT_EQ(car.vc->currentGear, 1);
    w.input->SetKey(KeyCode::PageDown, false);
    w.Run(0.2f);
    w.input->SetKey(KeyCode::PageDown, true);
    w.Run(0.02f);
    EXPECT_EQ(car.vc->currentGear, 0);
    // An automatic car ignores the keys.
    car.vc->carSetting.automatic = true;
    w.input->SetKey(KeyCode::PageDown, false);
    w.Run(0.2f);
    car.vc->currentGear = 2;
    w.input->SetKey(KeyCode::PageUp, true);
    car.vc->motorRPM = 2000.0f;
    w.Run(0.02f);
    EXPECT_NE(car.vc->currentGear, 3);
}

// The touch scheme: the first active panel decides how `steer` follows its control, at a rate
// scaled by "AxleSteerCon"; brake is cleared every step and the pedals give accel.
TEST(VehicleInput, TouchSchemePanels) {
    struct Case {
        const char* name;
        int panel;           // 0 buttons, 1 wheel, 2 tilt
        float control;       // steerAmount, wheel axis, or tilt x
        float axle;          // "AxleSteerCon"
        float afterOneFrame; // steer after one 1/50 s frame from 0
    };
    const Case cases[] = {
        {"buttons toward the target", 0, 1.0f, 1.0f, 0.1f},         // 5 * A * dt
        {"buttons, faster slider", 0, -1.0f, 2.0f, -0.2f},
        {"wheel", 1, 0.5f, 1.0f, 0.04f},                             // 2 * A * dt
        {"tilt, doubled and not limited", 2, 0.4f, 1.0f, 0.3f},      // toward 0.8 at 15 * A * dt
        {"slider at 0 never steers", 0, 1.0f, 0.0f, 0.0f},
        {"slider at 0, wheel", 1, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        GameUI* ui = w.AddRaceController();
        ui->gameStart = true;
        Keys::AxleSteerCon.set(c.axle);
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
        TouchControl wheel("steeringWheel");
        GameObject* panels[3] = {ui->ButtonsUI.get(), ui->WheelSteerUI.get(), ui->AccelUI.get()};
        panels[c.panel]->SetActive(true);
        if (c.panel == 0) car.vc->steerAmount = c.control;
        if (c.panel == 1) wheel.SetAxis("Horizontal", c.control);
        if (c.panel == 2) w.input->SetAcceleration({c.control, 0.0f, -0.9f});
        w.Run(0.02f);
        EXPECT_NEAR(car.vc->steer, c.afterOneFrame, 1e-5f);
    }
    // Releasing returns faster than pressing: buttons at 10 * A, the wheel at 6 * A per second.
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    Keys::AxleSteerCon.set(1.0f);
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    ui->ButtonsUI->SetActive(true);
    car.vc->steer = 0.5f;
    car.vc->steerAmount = 0.0f;
    w.Run(0.02f);
    EXPECT_NEAR(car.vc->steer, 0.3f, 1e-5f);
    ui->ButtonsUI->SetActive(false);
    ui->WheelSteerUI->SetActive(true);
    w.Run(0.02f);
    EXPECT_NEAR(car.vc->steer, 0.18f, 1e-5f);
    // Brake written between steps by a hand-brake control does not reach the brakes.
    car.vc->brake = true;
    car.vc->accelFwd = 0.0f;
    car.vc->accelBack = -0.7f;
    w.Run(0.02f);
    EXPECT_FALSE(car.vc->brake);
    // Standing in first, the reverse pedal selects reverse, where the demand reads positive.
    EXPECT_EQ(car.vc->currentGear, 0);
    EXPECT_FLOAT_EQ(car.vc->accel, 0.7f);
}

// A desktop player in the touch scheme also drives with the keyboard and pad: per input the
// stronger of the on-screen control and the named axis wins; without the switch the keys do nothing.
TEST(VehicleInput, KeysAndPadBesideTheTouchScheme) {
    struct Case {
        const char* name;
        bool keysToo;
        float pedal;        // accelFwd (forward pedal held)
        float vertical;     // "Vertical" axis (Up / Down, stick, triggers)
        float steerButton;  // steerAmount (buttons panel)
        float horizontal;   // "Horizontal" axis
        bool handButton, space, boostButton, shiftKey;
        float accel;        // expected after one step
        float steer;
        bool brake, shift;
    };
    const Case cases[] = {
        {"Up alone drives", true, 0, 1, 0, 0, false, false, false, false, 1, 0, false, false},
        {"the pedal alone drives", true, 1, 0, 0, 0, false, false, false, false, 1, 0, false, false},
        {"Down beats a released pedal", true, 0, -1, 0, 0, false, false, false, false, -1, 0, false, false},
        {"keys steer when the buttons do not", true, 0, 0, 0, 1, false, false, false, false, 0, 0.2f, false, false},
        {"a held button steers past lighter keys", true, 0, 0, -1, 0.5f, false, false, false, false, 0, -0.1f, false, false},
        {"Space brakes", true, 0, 0, 0, 0, false, true, false, false, 0, 0, true, false},
        {"the hand-brake button brakes", true, 0, 0, 0, 0, true, false, false, false, 0, 0, true, false},
        {"Shift boosts", true, 0, 0, 0, 0, false, false, false, true, 0, 0, false, true},
        {"the boost button boosts", true, 0, 0, 0, 0, false, false, true, false, 0, 0, false, true},
        {"a phone's touch scheme ignores the keys", false, 0, 1, 0, 1, false, true, false, true, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        GameUI* ui = w.AddRaceController();
        ui->gameStart = true;
        ui->ButtonsUI->SetActive(true);
        Keys::AxleSteerCon.set(1.0f);
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
        car.vc->keysAndPadToo = c.keysToo;
        car.vc->accelFwd = c.pedal;
        car.vc->steerAmount = c.steerButton;
        car.vc->handBrakeButton = c.handButton;
        car.vc->boostButton = c.boostButton;
        w.input->SetAxis("Vertical", c.vertical);
        w.input->SetAxis("Horizontal", c.horizontal);
        w.input->SetKey(KeyCode::Space, c.space);
        w.input->SetKey(KeyCode::LeftShift, c.shiftKey);
        w.Run(0.02f);
        // (A backward demand standing in first may already have selected reverse, where it reads positive.)
        EXPECT_NEAR(std::fabs(car.vc->accel), std::fabs(c.accel), 1e-5f);
        EXPECT_NEAR(car.vc->steer, c.steer, 1e-5f);
        EXPECT_EQ(car.vc->brake, c.brake);
        EXPECT_EQ(car.vc->shift, c.shift);
    }
}

// ---- impacts ------------------------------------------------------------------------------------

TEST(VehicleImpact, VibratesPlaysAndDampsTheSpin) {
    struct Case { const char* name; bool store; int vibration; VehicleMode mode; int buzzes; };
    const Case cases[] = {
        {"absent key vibrates", false, 0, VehicleMode::Player, 1},
        {"0 vibrates", true, 0, VehicleMode::Player, 1},
        {"1 is off", true, 1, VehicleMode::Player, 0},
        {"AI never", false, 0, VehicleMode::AICar, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        if (c.store) Keys::VibrationActive.set(c.vibration);
        TestCar car = MakeTestCar({0, 0.4f, 0}, {.mode = c.mode});
        w.Run(0.5f);
        car.body->setAngularVelocity({0.4f, 1.0f, -0.6f});
        car.body->setVelocity({3.0f, 2.0f, 1.0f});
        Collision hit;
        car.vc->OnCollisionEnter(hit);
        EXPECT_EQ(w.input->vibrationCount(), c.buzzes);
        EXPECT_TRUE(car.vc->carSounds.carCollision->isPlaying());
        const Vector3 av = car.body->angularVelocity();
        EXPECT_NEAR(av.x, -0.2f, 1e-5f);
        EXPECT_NEAR(av.y, 0.5f, 1e-5f);
        EXPECT_NEAR(av.z, 0.3f, 1e-5f);
        EXPECT_EQ(car.body->velocity(), Vector3(3.0f, 1.0f, 1.0f));
    }
}

TEST(VehicleImpact, TheSoundTellsHowHardTheHitWas) {
    // Closing speed along the contact normal: volume clamp01((v - 2) / 23)^0.7, the heavy crash
    // from 10 m/s; a fast scrape along the wall is a light touch.
    struct Case { const char* name; Vector3 relative; Vector3 normal; float volume; bool heavy; };
    const Case cases[] = {
        {"a nudge", {0, 0, -1.5f}, {0, 0, 1}, 0.0f, false},
        {"a bump at 18 km/h", {0, 0, -5.0f}, {0, 0, 1}, std::pow(3.0f / 23.0f, 0.7f), false},
        {"just under heavy", {0, 0, -9.9f}, {0, 0, 1}, std::pow(7.9f / 23.0f, 0.7f), false},
        {"a crash at 54 km/h", {0, 0, -15.0f}, {0, 0, 1}, std::pow(13.0f / 23.0f, 0.7f), true},
        {"head-on at 144 km/h", {0, 0, -40.0f}, {0, 0, 1}, 1.0f, true},
        {"scraping along at 100 km/h", {27.0f, 0, -3.0f}, {0, 0, 1}, std::pow(1.0f / 23.0f, 0.7f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        TestCar car = MakeTestCar({0, 0.4f, 0});
        w.Run(0.2f);
        Collision hit;
        hit.relativeVelocity = c.relative;
        hit.contactCount = 1;
        hit.contactBuffer[0].normal = c.normal;
        car.vc->OnCollisionEnter(hit);
        AudioSource* light = car.vc->carSounds.carCollision.get();
        AudioSource* heavy = car.vc->carSounds.carCrash.get();
        EXPECT_TRUE(light->isPlaying());  // every collision plays the impact
        EXPECT_NEAR(light->volume(), c.volume, 1e-4f);
        EXPECT_EQ(heavy->isPlaying(), c.heavy);
        if (c.heavy) {
            EXPECT_NEAR(heavy->volume(), c.volume, 1e-4f);
        }
    }
}

TEST(VehicleGears, EveryGearChangeAndOnlyAChangePlaysTheClunk) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    w.Run(1.5f);
    game::VehicleControl& vc = *car.vc;
    AudioSource* clunk = vc.carSounds.switchGear.get();
    auto shift = [&](bool up) {
        clunk->Stop();
        const int before = vc.currentGear;
        up ? vc.ShiftUp() : vc.ShiftDown();
        return std::pair<int, bool>{vc.currentGear - before, clunk->isPlaying()};
    };
    vc.shiftDelay = 0.0f;
    EXPECT_EQ(shift(true), (std::pair<int, bool>{1, true}));
    EXPECT_EQ(shift(true), (std::pair<int, bool>{0, false}));  // within a second of the last change
    vc.shiftDelay = 0.0f;
    EXPECT_EQ(shift(false), (std::pair<int, bool>{-1, true}));
    vc.shiftDelay = 0.0f;
    vc.currentGear = static_cast<int32_t>(vc.carSetting.gears.size()) - 1;
    EXPECT_EQ(shift(true), (std::pair<int, bool>{0, false}));  // top gear: nothing to change
    vc.shiftDelay = 0.0f;
    vc.currentGear = 0;
    EXPECT_EQ(shift(false), (std::pair<int, bool>{0, false}));  // reverse: nothing below
}

TEST(VehicleImpact, HittingAWallReachesTheCar) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    GameObject* wall = w.engine.activeScene().CreateGameObject("Wall");
    wall->transform().setPosition({0.0f, 1.0f, 12.0f});
    wall->AddComponent<BoxCollider>()->setSize({20.0f, 2.0f, 1.0f});
    w.Run(0.5f);
    car.body->setVelocity({0.0f, 0.0f, 15.0f});
    w.Run(2.0f);
    EXPECT_GE(w.input->vibrationCount(), 1);
    EXPECT_LT(car.root->transform().position().z, 11.0f);
}
