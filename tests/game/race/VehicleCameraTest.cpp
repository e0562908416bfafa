// The chase camera on a hand-made track (MiniTrack): time text, gear label, view switching (key,
// button, a list that shrinks under a fixed view), the race HUD, field of view, the reset hook,
// the line of sight, and a frozen game (time scale 0) that must not poison the smoothing.
#include "tests/game/track/MiniTrack.h"

#include "game/vehicle/VehicleCamera.h"
#include "platform/input/InputSystem.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lap::test {
namespace {

using game::VehicleCamera;

// MiniTrack plus a chase camera following the player's car, with HUD labels and two viewpoints.
struct ChaseRig {
    // Holds the engine and scene that the raw pointers below point into, so they are good only as
    // long as this member lives.
    MiniTrack t;
    ScriptedInput* input = nullptr;
    VehicleCamera* cam = nullptr;
    Camera* lens = nullptr;
    ui::Text* labels[6] = {};  // poses, currentTime, bestTime, speed, gear, cameraText
    GameObject* sign = nullptr;
    Transform* views[2] = {};

    ChaseRig() {
        auto scripted = std::make_unique<ScriptedInput>();
        // The raw pointer is taken before ownership moves into the input system; afterwards it is
        // the test's way to press keys.
        input = scripted.get();
        t.engine->AddSystem<InputSystem>(std::move(scripted));
        Scene& s = t.engine->activeScene();
        lens = t.camera->AddComponent<Camera>();
        cam = t.camera->AddComponent<VehicleCamera>();
        cam->target = &t.player->transform();
        const char* names[6] = {"poses", "currentTime", "bestTime", "speed", "gear", "cameraText"};
        for (int i = 0; i < 6; ++i) labels[i] = s.CreateGameObject(names[i])->AddComponent<ui::Text>();
        t.ui->poses = labels[0];
        t.ui->currentTime = labels[1];
        t.ui->bestTime = labels[2];
        cam->CarUI.speedText = labels[3];
        cam->CarUI.GearText = labels[4];
        cam->cameraText = labels[5];
        sign = s.CreateGameObject("WrongWay");
        sign->SetActive(false);
        t.ui->wrongWay = sign;
        for (int i = 0; i < 2; ++i) {
            GameObject* v = s.CreateGameObject("View" + std::to_string(i + 1), &t.player->transform());
            // The first viewpoint sits at (0, 1, 0) and the second at (0, 2, -2) relative to the
            // car. They differ so that a position check can tell which one the camera took.
            v->transform().setLocalPosition({0.0f, 1.0f + i, -2.0f * i});
            views[i] = &v->transform();
            t.player->cameraSwitchView.emplace_back(views[i]);
        }
        t.player->GameUIScript = t.ui;
        t.player->AIVehicleScript = t.playerAI;
        // The target, labels and viewpoints are wired before this frame, so the camera's Start
        // finds them in place.
        t.Frames(1);  // Start of the camera
    }
    // Takes two frames: one with the key down, one with it up. Without the second, the next call
    // would find the key still held and there would be no new press.
    void pressC() {
        input->SetKey(KeyCode::C, true);
        t.Frames(1);
        input->SetKey(KeyCode::C, false);
        t.Frames(1);
    }
};

TEST(ChaseCameraText, TimeTextIsMinutesSecondsHundredths) {
    ChaseRig r;
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{65.437f, "01:05.43"}, {0.0f, "00:00.00"}, {3600.0f, "60:00.00"}, {59.999f, "00:59.99"}, {9.5f, "00:09.50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Hundredths are cut off, not rounded: 65.437 gives 43 and 59.999 stays at 00:59.99
        // instead of turning into 01:00.00. Minutes do not roll over into hours, so 3600 gives
        // 60:00.00.
        EXPECT_EQ(r.cam->FormatSeconds(c.seconds), c.text);
        EXPECT_EQ(r.t.ui->FormatSeconds(c.seconds), c.text);  // the race controller's copy agrees
    }
}

TEST(ChaseCameraText, GearLabelShowsGearReverseOrNeutral) {
    ChaseRig r;
    struct Case {
        const char* name;
        int gear;
        float speed;
        const char* text;
        Color color;
    } cases[] = {
        {"standing in first", 1, 0.0f, "N", {1, 1, 1, 1}},
        {"reverse while moving", 0, 8.0f, "R", {1, 0, 0, 1}},
        {"third at speed 40", 3, 40.0f, "3", {0.3607f, 0.7843f, 0.3254f, 1.0f}},
        {"standing in reverse", 0, 0.5f, "N", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.t.player->currentGear = c.gear;
        r.t.player->speed = c.speed;
        // Called directly with no frame in between, so nothing else can change the gear and speed
        // just set. Near standstill N wins over the gear: gear 0 reads N at 0.5 but R at 8.
        r.cam->ShowCarUI();
        EXPECT_EQ(r.labels[4]->text, c.text);
        EXPECT_EQ(r.labels[4]->color, c.color);
        // The speed label drops the fraction, so 0.5 shows as 0.
        EXPECT_EQ(r.labels[3]->text, std::to_string(static_cast<int>(c.speed)));
        // The stored gear is the car's real one even when the label reads N.
        EXPECT_EQ(r.cam->gearst, c.gear);
    }
}

TEST(ChaseCameraHooks, OnScreenControlsWriteTheCarsInputs) {
    ChaseRig r;
    game::VehicleControl* car = r.t.player;
    // The hooks write straight into the car, so the values are checked without running a frame.
    // The -0.5 for reverse must arrive with its sign unchanged.
    r.cam->CarAccelForward(1.0f);
    r.cam->CarAccelBack(-0.5f);
    r.cam->CarSteer(-1.0f);
    r.cam->CarHandBrake(true);
    r.cam->CarShift(true);
    EXPECT_EQ(car->accelFwd, 1.0f);
    EXPECT_EQ(car->accelBack, -0.5f);
    EXPECT_EQ(car->steerAmount, -1.0f);
    EXPECT_TRUE(car->brake);
    EXPECT_TRUE(car->shift);
    // Released: each control sends its rest value.
    r.cam->CarAccelForward(0.0f);
    r.cam->CarAccelBack(0.0f);
    r.cam->CarSteer(0.0f);
    r.cam->CarHandBrake(false);
    r.cam->CarShift(false);
    EXPECT_EQ(car->accelFwd, 0.0f);
    EXPECT_EQ(car->accelBack, 0.0f);
    EXPECT_EQ(car->steerAmount, 0.0f);
    EXPECT_FALSE(car->brake);
    EXPECT_FALSE(car->shift);
    // Without a followed car the hooks do nothing (and do not crash).
    r.cam->target = nullptr;
    r.t.Frames(1);
    // The camera keeps its own handle to the car apart from target, so it is emptied by hand to
    // reach the hooks' no-car path.
    r.cam->VScript.reset();
    r.cam->CarAccelForward(1.0f);
    r.cam->RestCar();
    // Still 0 from the release above, which shows that the 1.0 sent just before did not reach the
    // car.
    EXPECT_EQ(car->accelFwd, 0.0f);
}

TEST(ChaseCameraViews, KeyCyclesChaseThroughEachViewpointAndBack) {
    ChaseRig r;
    r.t.Start();
    EXPECT_EQ(r.cam->Switch, 0);
    r.pressC();
    EXPECT_EQ(r.cam->Switch, 1);
    // Switch 0 is the chase view and Switch n uses viewpoint n - 1. The match is exact: the camera
    // sits on the viewpoint with no smoothing.
    EXPECT_EQ(r.t.camera->transform().position(), r.views[0]->position());
    r.pressC();
    EXPECT_EQ(r.cam->Switch, 2);
    EXPECT_EQ(r.t.camera->transform().position(), r.views[1]->position());
    r.pressC();
    EXPECT_EQ(r.cam->Switch, 0);
}

TEST(ChaseCameraViews, ButtonShowsTheViewNumberCountingChaseAsOne) {
    ChaseRig r;
    // The label is Switch + 1: two viewpoints plus the chase view give Switch 1, 2, 0 and so 2, 3,
    // 1.
    const char* expected[] = {"2", "3", "1"};
    for (const char* e : expected) {
        r.cam->CameraSwitch();
        EXPECT_EQ(r.labels[5]->text, e);
    }
}

TEST(ChaseCameraViews, ShrinkingViewpointListFallsBackToTheChaseView) {
    ChaseRig r;
    r.t.Start();
    r.cam->CameraSwitch();
    r.cam->CameraSwitch();
    ASSERT_EQ(r.cam->Switch, 2);
    r.t.player->cameraSwitchView.pop_back();  // the car loses its second viewpoint
    // With one viewpoint left, the highest valid Switch is 1, so the 2 still held is out of range
    // and the next frame must drop it to 0.
    r.t.Frames(1);
    EXPECT_EQ(r.cam->Switch, 0);
    r.t.player->cameraSwitchView.clear();
    r.t.Frames(2);
    EXPECT_EQ(r.cam->Switch, 0);
    EXPECT_TRUE(r.t.camera->transform().position().isFinite());
}

TEST(ChaseCameraHud, WritesPositionClockBestTimeAndTheWrongWaySign) {
    ChaseRig r;
    r.t.Start();
    r.t.playerAI->playerBestTime = 0.0f;
    // A marker text: if it survives the frames below, the label was not written at all, not even
    // with 00:00.00.
    r.labels[2]->text = "--:--.--";
    r.t.Frames(30);
    EXPECT_EQ(r.labels[0]->text, std::to_string(r.t.playerAI->playerNumber));
    EXPECT_EQ(r.labels[1]->text, r.cam->FormatSeconds(r.t.playerAI->playerCurrentTime));
    EXPECT_EQ(r.labels[2]->text, "--:--.--");  // no best time yet: left as it was
    r.t.playerAI->playerBestTime = 61.25f;
    r.t.Frames(1);
    EXPECT_EQ(r.labels[2]->text, "01:01.25");
    EXPECT_FALSE(r.sign->activeSelf());
    MiniTrack::Place(r.t.player, 10.0f, 60.0f);
    r.t.Frames(2);
    EXPECT_TRUE(r.t.playerAI->wrongWay);
    EXPECT_TRUE(r.sign->activeSelf());
    EXPECT_FALSE(r.t.ui->gameFinish);
    // Setting the lap count by hand stands for crossing the line; one frame later the race
    // controller must have ended the race.
    r.t.playerAI->currentLap = 1;
    r.t.Frames(1);
    EXPECT_TRUE(r.t.ui->gameFinish);
}

TEST(ChaseCameraHud, FieldOfViewWidensWithSpeed) {
    ChaseRig r;
    struct Case {
        float speed, fov;
    } cases[] = {{0.0f, 60.0f}, {150.0f, 75.0f}, {300.0f, 90.0f}, {500.0f, 90.0f}};
    for (const Case& c : cases) {
        r.t.player->speed = c.speed;
        r.t.Frames(1);
        // One frame is enough for the full change, so the angle follows speed directly and is not
        // eased in.
        EXPECT_FLOAT_EQ(r.lens->fieldOfView, c.fov) << "speed " << c.speed;
    }
}

TEST(ChaseCameraReset, TwoPressesWithinTwoSecondsMoveTheCarOnce) {
    ChaseRig r;
    auto* body = r.t.player->gameObject().AddComponent<Rigidbody>();
    body->setMass(1000.0f);
    // Without gravity, a change in velocity can be put down to the reset and not to falling.
    body->setUseGravity(false);
    r.t.player->myRigidbody = body;
    // The rig's constructor already ran Start, before this body existed, so it is called again by
    // hand.
    r.cam->Start();  // re-bind the body
    r.cam->RestCar();
    EXPECT_EQ(r.cam->restTime, 0.0f);  // not before the race starts
    r.t.Start();
    r.cam->RestCar();
    // An accepted press starts a two-second cooldown, and presses are ignored while it runs.
    EXPECT_FLOAT_EQ(r.cam->restTime, 2.0f);
    r.t.engine->RunFrames(1, 0.02f);
    const float afterFirst = body->velocity().magnitude();
    EXPECT_GT(afterFirst, 0.5f);
    r.t.engine->RunFrames(25, 0.02f);  // half a second later
    const Vector3 before = body->velocity();
    r.cam->RestCar();
    r.t.engine->RunFrames(1, 0.02f);
    // This press comes 26 frames of 0.02 s after the first, about 0.52 s into the cooldown, so the
    // velocity must not change.
    EXPECT_NEAR((body->velocity() - before).magnitude(), 0.0f, 1e-3f);
    // Once the cooldown has run down, it works again.
    r.t.engine->RunFrames(100, 0.02f);
    // By now 1 + 25 + 1 + 100 frames of 0.02 s have passed, 2.54 s in all. The exact 0 shows that
    // the timer stops there and does not run below it.
    EXPECT_EQ(r.cam->restTime, 0.0f);
    const Vector3 again = body->velocity();
    r.cam->RestCar();
    r.t.engine->RunFrames(1, 0.02f);
    EXPECT_GT((body->velocity() - again).magnitude(), 0.5f);
}

TEST(ChaseCameraSight, MaskedWallPullsTheCameraToTheHit) {
    ChaseRig r;
    const Vector3 look{0.0f, 1.0f, 0.0f};
    const Vector3 back{0.0f, 0.0f, -1.0f};
    GameObject* wall = r.t.engine->activeScene().CreateGameObject("Wall");
    wall->layer = 8;
    auto* box = wall->AddComponent<BoxCollider>();
    box->setSize({10.0f, 10.0f, 0.2f});
    // The wall is 0.2 thick and centred at z = -3, so its near face is at -2.9. A ray going back
    // from the look point at z = 0 meets it after 2.9.
    wall->transform().setPosition({0.0f, 1.0f, -3.0f});
    r.t.engine->RunFrames(1, 0.02f);
    r.cam->lineOfSightMask = 0;
    EXPECT_FLOAT_EQ(r.cam->AdjustLineOfSight(look, back), 5.0f);  // nothing blocks by default
    // The mask has one bit per layer, so bit 8 selects the wall's layer.
    r.cam->lineOfSightMask = 1u << 8;
    EXPECT_NEAR(r.cam->AdjustLineOfSight(look, back), 2.9f, 1e-3f);
    r.cam->lineOfSightMask = 1u << 9;  // another layer: not blocking
    EXPECT_FLOAT_EQ(r.cam->AdjustLineOfSight(look, back), 5.0f);
}

TEST(ChaseCameraFollow, StaysFiniteAndStillWhileTheGameIsFrozen) {
    ChaseRig r;
    r.t.Start();
    r.t.Frames(120);  // settled behind the car
    const Vector3 settled = r.t.camera->transform().position();
    ASSERT_TRUE(settled.isFinite());
    Time::setTimeScale(0.0f);  // paused: every frame has dt = 0
    r.t.Frames(30);
    // Smoothing that divides by the frame time would turn these velocities into infinity or NaN at
    // dt = 0, and since they carry over between frames the camera would not recover after the
    // pause.
    EXPECT_TRUE(std::isfinite(r.cam->yVelocity));
    EXPECT_TRUE(std::isfinite(r.cam->xVelocity));
    EXPECT_NEAR(Vector3::Distance(r.t.camera->transform().position(), settled), 0.0f, 1e-4f);
    // The time scale is static and not part of the rig, so it is put back to 1 for the frames
    // below and for later tests.
    Time::setTimeScale(1.0f);
    MiniTrack::Place(r.t.player, 20.0f);
    // The car has jumped to a new place, so the smoothing gets 120 frames to catch up before the
    // distance is measured.
    r.t.Frames(120);
    const Vector3 p = r.t.camera->transform().position();
    ASSERT_TRUE(p.isFinite());
    // Following again: behind the car by the chase distance (pitched 20 degrees down).
    const Vector3 look = r.t.player->transform().position() + Vector3{0.0f, 1.0f, 0.0f};
    // At 20 degrees the 5 units split into about 1.71 up and 4.70 back. The distance alone would
    // also fit a camera in front of the car, so the z check settles the side.
    EXPECT_NEAR(Vector3::Distance(p, look), 5.0f, 0.05f);
    EXPECT_LT(p.z, look.z);
}

}  // namespace
}  // namespace lap::test
