/*
 * Checks VehicleControl stage by stage: set-up, gearbox, engine revolutions, sound layers and
 * boost. After the first test, which needs no scene, a test builds a CarWorld, stores keys if it
 * needs any, and only then makes the car. That order matters because CarWorld makes its own
 * PrefStore the current one and the car's set-up reads the upgrade levels from it. Most checks
 * then write the component's public fields and call one stage directly, with no frame in between,
 * so the expected values can be worked out by hand. Where time has to pass, CarWorld::Run steps
 * the whole engine at 50 frames a second.
 */
#include "TestCar.h"

#include "game/state/Keys.h"
#include "platform/core/Log.h"
#include "platform/input/TouchControls.h"
#include "platform/physics/WheelHit.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace lap;
using namespace lap::game;
using lap::test::CarWorld;
using lap::test::MakeTestCar;
using lap::test::TestCar;
using lap::test::TestCarOptions;

// ---- set-up ---------------------------------------------------------------------------------------

TEST(VehicleSetUp, UpgradeAndDifficultyFolding) {
    struct Case {
        const char* name;
        VehicleMode mode;
        float level;  // the same upgrade level of all three kinds
        const char* gameMode;
        float power, brake, steer;
        bool hardLine;
    };
    // The player gets 120 + 5 * level power, 8000 + 5000 * level brake and 25 + 3 * level
    // steering, so level 0.4 gives 122, 10000 and 26.2. An AI car starts from the base of its
    // difficulty and gains 15 power per level: Hard is 180, or 195 at level 1. The match is exact,
    // so "hard" in lower case falls through like an empty mode. In that case, and for a mode that
    // is neither player nor AI, the upgrades are not applied either and the defaults 120, 8000 and
    // 25 remain.
    const Case cases[] = {
        {"player, full upgrades", VehicleMode::Player, 1.0f, "", 125.0f, 13000.0f, 28.0f, false},
        {"player ignores difficulty", VehicleMode::Player, 0.4f, "Hard", 122.0f, 10000.0f, 26.2f, false},
        {"AI easy", VehicleMode::AICar, 0.0f, "Easy", 140.0f, 7500.0f, 25.0f, false},
        {"AI medium", VehicleMode::AICar, 0.0f, "Medium", 150.0f, 7000.0f, 25.5f, false},
        {"AI hard", VehicleMode::AICar, 0.0f, "Hard", 180.0f, 6800.0f, 26.0f, true},
        {"AI hard upgraded", VehicleMode::AICar, 1.0f, "Hard", 195.0f, 11800.0f, 29.0f, true},
        {"AI no difficulty", VehicleMode::AICar, 1.0f, "", 120.0f, 8000.0f, 25.0f, false},
        {"AI unknown difficulty", VehicleMode::AICar, 1.0f, "hard", 120.0f, 8000.0f, 25.0f, false},
        {"other mode", static_cast<VehicleMode>(7), 1.0f, "Hard", 120.0f, 8000.0f, 25.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FoldUpgrades changes the setting in place, so each case needs a fresh one; a reused one
        // would add the new levels on top of the last result.
        VehicleControl::CarSetting s;
        const bool hard = VehicleControl::FoldUpgrades(s, c.mode, c.level, c.level, c.level, c.gameMode);
        EXPECT_FLOAT_EQ(s.carPower, c.power);
        EXPECT_FLOAT_EQ(s.brakePower, c.brake);
        EXPECT_FLOAT_EQ(s.maxSteerAngle, c.steer);
        EXPECT_EQ(hard, c.hardLine);
    }
}

TEST(VehicleSetUp, ReadsUpgradesOfTheCurrentCarAndLogsHardPower) {
    CarWorld w;
    Keys::CurrentCar.set(2);
    // Three different levels, so that a mix-up between speed, braking and steering would show.
    // Braking 0.6 gives 8000 + 5000 * 0.6 = 11000 below.
    Keys::CarSpeed(2).set(1.0f);
    Keys::CarBraking(2).set(0.6f);
    Keys::CarSteering(2).set(0.2f);
    Keys::CarSpeed(0).set(0.4f);  // another car's level: not read
    Keys::GameMode.set("Hard");
    TestCar player = MakeTestCar({0, 0.4f, 0});
    EXPECT_FLOAT_EQ(player.vc->XSpeed, 1.0f);
    EXPECT_FLOAT_EQ(player.vc->XBraking, 0.6f);
    EXPECT_FLOAT_EQ(player.vc->XSteering, 0.2f);
    EXPECT_FLOAT_EQ(player.vc->carSetting.carPower, 125.0f);
    EXPECT_FLOAT_EQ(player.vc->carSetting.brakePower, 11000.0f);
    // The capture has to exist before the AI car is made, because the power line is logged while
    // that car is being set up.
    LogCapture log;
    TestCar ai = MakeTestCar({10, 0.4f, 0}, {.mode = VehicleMode::AICar});
    EXPECT_FLOAT_EQ(ai.vc->carSetting.carPower, 195.0f);  // 120 + 15 * 1 + 60
    EXPECT_EQ(log.count("carSetting: 195"), 1);
}

// A stored car number outside the garage reads as car 0; the key itself is left alone.
TEST(VehicleSetUp, CurrentCarOutsideTheGarageReadsCarZero) {
    // The count is set on the class, not on one car, so it outlasts the worlds made here. With ten
    // cars the valid numbers are 0 to 9: -1 and 10 test both edges, and 9 below is the last one
    // that is still read as itself.
    VehicleControl::SetPlayerCarCount(10);
    for (int stored : {-1, 10, 99}) {
        SCOPED_TRACE(stored);
        CarWorld w;
        Keys::CurrentCar.set(stored);
        // Only car 0 has a level stored, so reading 0.8 proves that the fallback went to car 0 and
        // not to an empty level of the stored number.
        Keys::CarSpeed(0).set(0.8f);
        TestCar car = MakeTestCar({0, 0.4f, 0});
        EXPECT_FLOAT_EQ(car.vc->XSpeed, 0.8f);
        EXPECT_EQ(Keys::CurrentCar.get(), stored);
    }
    CarWorld w;
    Keys::CurrentCar.set(9);
    Keys::CarSpeed(9).set(0.2f);
    EXPECT_FLOAT_EQ(MakeTestCar({0, 0.4f, 0}).vc->XSpeed, 0.2f);
    // Ends the limit of ten, which would otherwise carry over into later tests in the same
    // process.
    VehicleControl::SetPlayerCarCount(-1);
}

TEST(VehicleSetUp, WheelsMarkersAndColliders) {
    CarWorld w;
    Keys::CurrentCar.set(0);
    Keys::CarSteering(0).set(1.0f);
    TestCar car = MakeTestCar({0, 0.4f, 0});
    // The set-up adds these markers itself, named after the wheel model plus "WheelCollider". The
    // test car's own collider objects are called "WheelFRCollider" and so on, so Find cannot pick
    // up one of those by mistake.
    const char* names[4] = {"WheelFRWheelCollider", "WheelFLWheelCollider", "WheelBRWheelCollider", "WheelBLWheelCollider"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        const VehicleControl::WheelComponent& wc = car.vc->wheels[static_cast<size_t>(i)];
        Transform* marker = car.root->transform().Find(names[i]);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->parent(), &car.root->transform());
        EXPECT_FLOAT_EQ(wc.pos_y, marker->localPosition().y);
        EXPECT_EQ(wc.startPos, marker->localPosition());
        // 25 degrees plus 3 for the full steering upgrade: the wheels must copy the angle after
        // the upgrades are folded in, not before.
        EXPECT_FLOAT_EQ(wc.maxSteer, 28.0f);  // back wheels too, after the upgrade
        EXPECT_TRUE(wc.drive);
        const WheelCollider& col = *car.wheels[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(col.suspensionDistance(), 0.2f);
        EXPECT_FLOAT_EQ(col.suspensionSpring().spring, 25000.0f);
        EXPECT_FLOAT_EQ(col.suspensionSpring().damper, 1500.0f);
        EXPECT_FLOAT_EQ(col.suspensionSpring().targetPosition, 0.5f);  // unchanged
        EXPECT_FLOAT_EQ(col.radius(), 0.4f);
        EXPECT_FLOAT_EQ(col.mass(), 1000.0f);  // carWheels.setting.Weight
        const WheelFrictionCurve f = col.forwardFriction();
        EXPECT_FLOAT_EQ(f.asymptoteValue, 5000.0f);
        EXPECT_FLOAT_EQ(f.extremumSlip, 2.0f);
        EXPECT_FLOAT_EQ(f.asymptoteSlip, 20.0f);
        EXPECT_FLOAT_EQ(f.extremumValue, 1.0f);  // unchanged
        EXPECT_FLOAT_EQ(f.stiffness, 2.0f);
        const WheelFrictionCurve s = col.sidewaysFriction();
        EXPECT_FLOAT_EQ(s.asymptoteValue, 7500.0f);
        EXPECT_FLOAT_EQ(s.asymptoteSlip, 2.0f);
        EXPECT_FLOAT_EQ(s.extremumSlip, 0.2f);  // unchanged
        EXPECT_FLOAT_EQ(s.stiffness, 2.0f);
    }
}

TEST(VehicleSetUp, OutsideARaceTheCarIsPlacedOnEachEnable) {
    CarWorld w;
    TestCar car = MakeTestCar({5, 3, 5});
    // The position is written while the car is inactive, so the enable that follows is the only
    // thing that can replace it.
    car.root->SetActive(false);
    car.root->transform().setLocalPosition({7, 7, 7});
    car.root->SetActive(true);
    EXPECT_EQ(car.root->transform().localPosition(), Vector3(0.0f, 0.5f, 0.0f));
    // Inside a race nothing moves it.
    CarWorld race;
    // The controller must be there before the car is made. Its component is switched off, yet its
    // presence alone is enough to keep the car where it was put.
    race.AddRaceController();
    TestCar raced = MakeTestCar({5, 3, 5});
    raced.root->SetActive(false);
    raced.root->transform().setLocalPosition({7, 7, 7});
    raced.root->SetActive(true);
    EXPECT_EQ(raced.root->transform().localPosition(), Vector3(7.0f, 7.0f, 7.0f));
}

// ---- gearbox ------------------------------------------------------------------------------------

TEST(VehicleGears, ShiftDelaysAndLimits) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    VehicleControl& vc = *car.vc;
    w.Run(0.1f);
    vc.currentGear = 1;
    // Clears any block left by the frames just run, so that the first upshift is judged on the
    // gear alone.
    vc.shiftDelay = 0.0f;
    vc.ShiftUp();
    EXPECT_EQ(vc.currentGear, 2);
    vc.ShiftUp();  // within a second of the last upshift
    EXPECT_EQ(vc.currentGear, 2);
    vc.ShiftDown();  // also blocked by the upshift's delay
    EXPECT_EQ(vc.currentGear, 2);
    // 51 frames, one more than the one-second block, so the downshift is not decided by rounding
    // at the boundary. The 0.12 s waits below leave the same margin of one frame over 0.1 s.
    w.Run(1.02f);
    vc.ShiftDown();
    EXPECT_EQ(vc.currentGear, 1);
    w.Run(0.12f);  // a downshift blocks for 0.1 s only
    vc.ShiftDown();
    EXPECT_EQ(vc.currentGear, 0);
    w.Run(0.12f);
    // The last block has already run out here, so both refusals below come from the ends of the
    // gearbox. A refused shift must not start a new delay; no frame runs in between, so exact
    // equality holds.
    const float delay = vc.shiftDelay;
    vc.ShiftDown();  // nothing below reverse, and the delay is not touched
    EXPECT_EQ(vc.currentGear, 0);
    EXPECT_EQ(vc.shiftDelay, delay);
    vc.currentGear = 5;  // top gear of six
    vc.ShiftUp();
    EXPECT_EQ(vc.currentGear, 5);
    EXPECT_EQ(vc.shiftDelay, delay);
}

TEST(VehicleGears, AutomaticChoice) {
    struct Case {
        const char* name;
        int gear;
        float accel, speed, rpm;
        bool brake;
        int expected;
    };
    // The speed limit for changing between first and reverse lies between the 4 and 6 used here,
    // and that for a normal upshift between 9 and 40. In reverse, 3000 revolutions do not cause an
    // upshift while the car moves. An upshift also needs throttle and no braking, whereas a
    // downshift on low revs happens without throttle but never takes first gear into reverse.
    const Case cases[] = {
        {"reverse, throttle, slow: up to first", 0, 1.0f, 4.0f, 0.0f, false, 1},
        {"reverse, throttle, moving: stays", 0, 1.0f, 6.0f, 3000.0f, false, 0},
        {"first, brake pedal, slow: down to reverse", 1, -1.0f, 4.0f, 0.0f, false, 0},
        {"first, brake pedal, fast: stays", 1, -1.0f, 20.0f, 3000.0f, false, 1},
        {"revs high: up", 2, 1.0f, 40.0f, 2600.0f, false, 3},
        {"revs high but slow: stays", 2, 1.0f, 9.0f, 2600.0f, false, 2},
        {"revs high, braking: stays", 2, 1.0f, 40.0f, 2600.0f, true, 2},
        {"revs high, coasting: stays", 2, 0.0f, 40.0f, 2600.0f, false, 2},
        {"revs low: down", 3, 0.0f, 40.0f, 1400.0f, false, 2},
        {"revs low in first: stays", 1, 0.0f, 10.0f, 1000.0f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CarWorld w;
        TestCar car = MakeTestCar({0, 0.4f, 0});
        // The frames come before the fields are written; run afterwards, they would let the car's
        // own update overwrite the case's values.
        w.Run(0.04f);
        VehicleControl& vc = *car.vc;
        vc.shiftDelay = 0.0f;
        vc.currentGear = c.gear;
        vc.accel = c.accel;
        vc.speed = c.speed;
        vc.motorRPM = c.rpm;
        vc.brake = c.brake;
        vc.AutomaticGears();
        EXPECT_EQ(vc.currentGear, c.expected);
    }
}

// ---- engine -------------------------------------------------------------------------------------

TEST(VehicleEngine, RevolutionsLimiterAndEfficiency) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    VehicleControl& vc = *car.vc;
    vc.curTorque = 100.0f;
    struct Case {
        const char* name;
        float before;      // motorRPM of the last step
        float wheelRpm;    // average of the driven wheels
        int gear;
        float rpm;         // expected motorRPM
        float efficiency;  // expected table value
    };
    // Each call keeps 95% of the old value and adds 5% of the wheel speed times the gearing, which
    // is 9 in first and 10 in reverse. Smoothing: 0.95 * 1000 + 0.05 * 200 * 9 = 1040. Past the
    // limit: 5225 + 3375 = 8600, above 5500, so it is set to 5200. Exactly 5500 is still allowed.
    const Case cases[] = {
        {"smoothing", 1000.0f, 200.0f, 1, 1040.0f, 0.8f},
        {"5500 stays", 5500.0f, 5500.0f / 9.0f, 1, 5500.0f, 0.05f},
        {"past 5500 drops to 5200", 5500.0f, 7500.0f, 1, 5200.0f, 0.1f},
        {"peak band", 2000.0f, 2000.0f / 9.0f, 1, 2000.0f, 1.0f},
        {"reverse: magnitude, negative torque", 1000.0f, -100.0f, 0, 1000.0f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc.motorRPM = c.before;
        vc.currentGear = c.gear;
        // UpdateEngine takes the sum over the driven wheels and their count, so the average is
        // multiplied back by four here.
        vc.UpdateEngine(c.wheelRpm * 4.0f, 4);
        EXPECT_NEAR(vc.motorRPM, c.rpm, 0.05f);
        const float ratio = vc.carSetting.gears[static_cast<size_t>(c.gear)];
        EXPECT_NEAR(vc.torqueTerm(), ratio * 100.0f * c.efficiency, 1e-2f);
    }
    // One driven wheel: the sample is not averaged. No driven wheel: the sum is 0.
    vc.motorRPM = 0.0f;
    vc.currentGear = 1;
    // 1000 * 9 = 9000, of which 5% is taken. With no driven wheel there is nothing to divide by;
    // the target is 0 and 100 just decays to 95.
    vc.UpdateEngine(1000.0f, 1);
    EXPECT_NEAR(vc.motorRPM, 0.05f * 9000.0f, 1e-3f);
    vc.motorRPM = 100.0f;
    vc.UpdateEngine(0.0f, 0);
    EXPECT_NEAR(vc.motorRPM, 95.0f, 1e-4f);
}

TEST(VehicleEngine, SoundLayers) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    VehicleControl& vc = *car.vc;
    AudioSource& idle = *vc.carSounds.IdleEngine;
    AudioSource& low = *vc.carSounds.LowEngine;
    AudioSource& high = *vc.carSounds.HighEngine;
    struct Case { float rpm; float pitch; };
    // Pitch is 1.2 at 500 and rises by 1 per 2000 revolutions, held between 1 and 10. So 100 lands
    // exactly on 1, 0 would give 0.95 and is raised to 1, and 30000 would give 15.95 and is cut to
    // 10.
    const Case pitches[] = {{500.0f, 1.2f}, {2500.0f, 2.2f}, {100.0f, 1.0f}, {0.0f, 1.0f}, {30000.0f, 10.0f}};
    for (const Case& c : pitches) {
        vc.motorRPM = c.rpm;
        vc.UpdateEngineSound();
        EXPECT_NEAR(vc.Pitch, c.pitch, 1e-5f) << c.rpm;
    }
    // At rest (pitch 1): idle fades up, low to half, high out; pitches stay.
    idle.setVolume(0.0f);
    low.setVolume(0.0f);
    high.setVolume(1.0f);
    high.setPitch(3.0f);
    // Set above the pitch of 1 on purpose: at rest the remembered pitch must stay untouched, which
    // the check for 2 below confirms.
    vc.PitchDelay = 2.0f;
    vc.motorRPM = 0.0f;
    vc.UpdateEngineSound();
    EXPECT_NEAR(idle.volume(), 0.1f, 1e-5f);
    EXPECT_NEAR(low.volume(), 0.05f, 1e-5f);
    EXPECT_NEAR(high.volume(), 0.9f, 1e-5f);
    EXPECT_FLOAT_EQ(high.pitch(), 3.0f);
    EXPECT_FLOAT_EQ(vc.PitchDelay, 2.0f);
    // Revving up: low fades out fast, high in; both follow the pitch.
    vc.accel = 0.0f;
    // PitchDelay holds the pitch of the last call away from rest. 1.7 is above 1.2, so this counts
    // as revving up even though accel is 0.
    vc.PitchDelay = 1.2f;
    vc.motorRPM = 1500.0f;  // pitch 1.7
    vc.UpdateEngineSound();
    // A layer fading out loses 20% of its volume per call, while one coming in closes 10% of the
    // gap to its target: high goes from 0.9 to 0.91.
    EXPECT_NEAR(low.volume(), 0.05f * 0.8f, 1e-5f);
    EXPECT_NEAR(high.volume(), 0.9f + 0.1f * 0.1f, 1e-5f);
    EXPECT_NEAR(idle.volume(), 0.1f + (0.1f - 0.1f) * 0.1f, 1e-5f);  // target 1.8 - 1.7
    EXPECT_FLOAT_EQ(high.pitch(), 1.7f);
    EXPECT_FLOAT_EQ(low.pitch(), 1.7f);
    EXPECT_FLOAT_EQ(vc.PitchDelay, 1.7f);
    // Falling revs, no throttle: low comes back, high fades out fast.
    vc.motorRPM = 1000.0f;
    const float lowBefore = low.volume(), highBefore = high.volume();
    vc.UpdateEngineSound();
    EXPECT_NEAR(low.volume(), lowBefore + (0.5f - lowBefore) * 0.1f, 1e-5f);
    EXPECT_NEAR(high.volume(), highBefore * 0.8f, 1e-5f);
}

// ---- boost --------------------------------------------------------------------------------------

TEST(VehicleBoost, ConditionsDrainAndRefill) {
    CarWorld w;
    TestCar car = MakeTestCar({0, 0.4f, 0});
    VehicleControl& vc = *car.vc;
    const float dt = 0.02f;
    // The rates checked below hold only for four calls per physics step. A call drains 0.2 or
    // refills 0.1 at this dt, so a step takes 0.8 or gives 0.4.
    auto step = [&] {
        for (int i = 0; i < 4; ++i) vc.UpdateBoost(dt);  // four times per physics step
    };
    struct Case { const char* name; bool shift; int gear; float speed; float steer; bool active; };
    // The first case meets every condition, and each later one breaks a single condition. Speed 50
    // is not enough, and steering counts by its size, so -0.2 blocks as well.
    const Case cases[] = {
        {"all met", true, 2, 60.0f, 0.1f, true},
        {"no request", false, 2, 60.0f, 0.0f, false},
        {"first gear", true, 1, 60.0f, 0.0f, false},
        {"too slow", true, 3, 50.0f, 0.0f, false},
        {"steering 0.2", true, 3, 60.0f, -0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vc.powerShift = 50.0f;
        vc.shifmotor = true;
        vc.shift = c.shift;
        vc.currentGear = c.gear;
        vc.speed = c.speed;
        vc.steer = c.steer;
        step();
        EXPECT_NEAR(vc.powerShift, c.active ? 50.0f - 0.8f : 50.0f + 0.4f, 1e-4f);
        EXPECT_FLOAT_EQ(vc.curTorque, c.active ? vc.carSetting.shiftPower : vc.carSetting.carPower);
    }
    // A full reserve lasts 2.5 s of boosting, then the torque falls back and boost locks out.
    vc.powerShift = 100.0f;
    vc.shifmotor = true;
    vc.shift = true;
    vc.currentGear = 3;
    vc.speed = 100.0f;
    vc.steer = 0.0f;
    int steps = 0;
    // The last case above left curTorque at carPower, so without the test for step 0 the loop
    // would never start.
    while (vc.curTorque == vc.carSetting.shiftPower || steps == 0) {
        step();
        ++steps;
        ASSERT_LT(steps, 1000);
    }
    // 100 / 0.8 = 125 steps, or 2.5 s; the loop also counts the step in which the torque falls
    // back.
    EXPECT_NEAR(steps, 126, 1);  // 125 steps of boost torque (rounding may add one)
    EXPECT_LT(vc.powerShift, 0.5f);  // empty; the calls after the lock-out already refill
    EXPECT_TRUE(vc.carSounds.nitro->isPlaying());
    EXPECT_FALSE(vc.shifmotor);
    // Refills in 5 s from empty; available again once past 20.
    vc.shift = false;
    steps = 0;
    while (!vc.shifmotor && steps < 1000) { step(); ++steps; }
    // At 0.4 a step the reserve first passes 20 at about 20.4, after 51 steps from empty.
    EXPECT_NEAR(vc.powerShift, 20.4f, 0.5f);
    // The step count carries on from the loop above, so the 250 steps, or 5 s, cover the whole
    // refill from empty to 100.
    while (vc.powerShift < 100.0f && steps < 1000) { step(); ++steps; }
    EXPECT_NEAR(steps, 250, 1);
}

// Car data with a zero divisor is refused when the files load; a component whose fields were set
// to such values by code keeps running with finite values and says so once.
TEST(VehicleEngine, ZeroDivisorsSetByCodeStayFinite) {
    CarWorld w;
    GameUI* ui = w.AddRaceController();
    ui->gameStart = true;
    TestCar car = MakeTestCar({0, 0.4f, 0}, {.control = ControlMode::touch});
    VehicleControl& vc = *car.vc;
    // Each of these three values ends up as a divisor: the steering limit, the span between idle
    // and shift-up revolutions used for the pitch, and the step of the efficiency table.
    vc.carSetting.maxSteerAngle = 0.0f;
    vc.carSetting.shiftUpRPM = vc.carSetting.idleRPM;
    vc.efficiencyTableStep = 0.0f;
    vc.steer = 0.5f;
    vc.accelFwd = 1.0f;
    LogCapture log;
    // The run covers 50 frames, so a count of exactly 1 for each message below shows that it is
    // not repeated every step.
    w.Run(1.0f);
    EXPECT_TRUE(std::isfinite(vc.Pitch));
    EXPECT_TRUE(std::isfinite(vc.torqueTerm()));
    EXPECT_TRUE(std::isfinite(vc.motorRPM));
    for (WheelCollider* wc : car.wheels) EXPECT_TRUE(std::isfinite(wc->steerAngle()));
    EXPECT_EQ(log.count("maxSteerAngle is 0"), 1);
    EXPECT_EQ(log.count("shiftUpRPM equals idleRPM"), 1);
    EXPECT_EQ(log.count("efficiencyTableStep is not above 0"), 1);
    EXPECT_GT(vc.speed, 1.0f);  // still drives
}
