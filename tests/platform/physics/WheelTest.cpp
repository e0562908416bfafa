// The wheel model on the proving ground: a 1200 kg box car with the game's wheel set-up, driven by
// setting torques directly. Ranges, not exact numbers.
#include "WheelHarness.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"

#include <vector>

using namespace lap;
using lap::testing::WheelTest;

namespace {

constexpr float kG = 9.81f;
constexpr float kCapRpm = 1361.0f;  // wheel speed cap: 57 m/s on 0.4 m wheels

float signedAngle(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

}  // namespace

TEST_F(WheelTest, RestsAtItsTargetHeightWithoutJitter) {
    for (WheelCastShape shape : {WheelCastShape::Sphere, WheelCastShape::Ray}) {
        SCOPED_TRACE(shape == WheelCastShape::Sphere ? "sphere casts" : "ray casts");
        proving::BoxCar car = Car(ground.straightStart + Vector3{shape == WheelCastShape::Ray ? 10.0f : 0.0f, 0, 0});
        for (WheelCollider* w : car.wheels) w->setCastShape(shape);
        Run(3.0f);
        float worst = 0;
        for (int i = 0; i < 27 * 50; ++i) {
            Step();
            if (!car.body->IsSleeping()) worst = std::max(worst, car.body->velocity().magnitude());
        }
        EXPECT_LT(worst, 1e-3f);
        EXPECT_NEAR(car.root->transform().position().y, proving::BoxCar::kRestHeight, 0.01f);
        for (WheelCollider* w : car.wheels) {
            EXPECT_TRUE(w->isGrounded());
            EXPECT_NEAR(w->compression(), 0.1f, 0.01f);  // targetPosition 0.5 of 0.2 m
            EXPECT_NEAR(w->rpm(), 0.0f, 0.5f);
            WheelHit hit;
            ASSERT_TRUE(w->GetGroundHit(hit));
            EXPECT_EQ(hit.collider->gameObject().tag, "street");
            EXPECT_NEAR(hit.force, w->sprungMass() * kG, 0.02f * w->sprungMass() * kG);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
            Vector3 p;
            Quaternion q;
            w->GetWorldPose(p, q);
            EXPECT_NEAR(p.y, w->radius(), 0.01f);  // the wheel sits on the ground
        }
        EXPECT_NEAR(car.wheels[0]->sprungMass() + car.wheels[1]->sprungMass() + car.wheels[2]->sprungMass() +
                        car.wheels[3]->sprungMass(),
                    1200.0f, 1e-2f);
        car.root->SetActive(false);
    }
}

TEST_F(WheelTest, FullThrottleReachesAPlateauAndAccelerates) {
    proving::BoxCar car = Car(ground.straightStart);
    Run(0.5f);
    float zeroTo100 = -1;
    std::vector<float> speeds;
    for (int i = 0; i < 60 * 50; ++i) {
        Drive(car, 2500.0f, kCapRpm);
        Step();
        const float v = ForwardSpeed(car);
        if (zeroTo100 < 0 && v >= 100.0f / 3.6f) zeroTo100 = static_cast<float>(i + 1) * kDt;
        speeds.push_back(v);
    }
    EXPECT_GT(zeroTo100, 3.0f);
    EXPECT_LT(zeroTo100, 6.0f);
    const float top = speeds.back();
    EXPECT_GT(top, 50.0f);
    EXPECT_LT(top, 65.0f);
    EXPECT_LT(top - speeds[speeds.size() - 500], 0.5f);  // no gain over the last 10 s
    // Straight means straight.
    EXPECT_NEAR(car.root->transform().position().x, 0.0f, 0.05f);
    EXPECT_LT(std::fabs(signedAngle(car.root->transform().eulerAngles().y)), 0.5f);
}

TEST_F(WheelTest, BrakesStraightFrom100) {
    proving::BoxCar car = Car(ground.straightStart);
    Run(0.5f);
    DriveUpTo(car, 28.5f);
    Brakes(car, 8000.0f, 8000.0f);
    while (ForwardSpeed(car) > 100.0f / 3.6f) Step();
    const Vector3 start = car.root->transform().position();
    const float yaw = car.root->transform().eulerAngles().y;
    std::vector<float> spinSigns(4, 1.0f);
    int steps = 0;
    bool spinFlipped = false;
    while (ForwardSpeed(car) > 0.01f && steps < 1000) {
        Step();
        ++steps;
        for (WheelCollider* w : car.wheels)
            if (w->rpm() < -0.5f) spinFlipped = true;
    }
    const float distance = Vector3::Distance(car.root->transform().position(), start);
    EXPECT_GT(distance, 25.0f);
    EXPECT_LT(distance, 45.0f);
    EXPECT_LT(std::fabs(signedAngle(car.root->transform().eulerAngles().y - yaw)), 3.0f);
    EXPECT_FALSE(spinFlipped);
    // Stopped and held: the brakes keep it there.
    Run(2.0f);
    EXPECT_LT(car.body->velocity().magnitude(), 1e-3f);
}

namespace {

struct SkidPadResult {
    float lateralG = 0;
    float maxRollDegrees = 0;
    float speed = 0;
    bool finite = true;
};

}  // namespace

class SkidPad : public WheelTest {
protected:
    // 20 m/s held by a PI loop on the torque, front wheels at full lock (25 degrees), 10 s; the
    // lateral acceleration v * yaw rate is averaged over the last 5 s.
    SkidPadResult Circle(float stiffness, float ceiling = 1.4f) {
        proving::BoxCarOptions o;
        o.stiffness = stiffness;
        o.gripCeiling = ceiling;
        proving::BoxCar car = Car({-150, 0, -100}, Quaternion::identity(), o);
        Run(0.5f);
        DriveUpTo(car, 20.0f);
        SkidPadResult r;
        float integral = 0, sum = 0;
        int samples = 0;
        for (int i = 0; i < 500; ++i) {
            Steer(car, std::min(1.0f, static_cast<float>(i) / 50.0f) * 25.0f);
            const Vector3 v = car.body->velocity();
            const float speed = std::sqrt(v.x * v.x + v.z * v.z);
            const float error = 20.0f - speed;
            integral += error * kDt;
            Torque(car, std::clamp(400.0f * error + 200.0f * integral, -3000.0f, 3000.0f));
            Step();
            r.finite = r.finite && car.body->velocity().isFinite();
            if (i >= 250) {
                sum += speed * car.body->angularVelocity().y;
                ++samples;
            }
            r.maxRollDegrees = std::max(r.maxRollDegrees, std::fabs(signedAngle(car.root->transform().eulerAngles().z)));
        }
        r.lateralG = sum / static_cast<float>(samples) / kG;
        const Vector3 v = car.body->velocity();
        r.speed = std::sqrt(v.x * v.x + v.z * v.z);
        car.root->SetActive(false);
        return r;
    }
};

TEST_F(SkidPad, LateralGripIsArcadeStrongAndUnderTheCeiling) {
    const SkidPadResult r = Circle(2.0f);
    EXPECT_TRUE(r.finite);
    EXPECT_NEAR(r.speed, 20.0f, 0.5f);
    EXPECT_GT(r.lateralG, 0.9f);
    EXPECT_LT(r.lateralG, 1.5f);
    EXPECT_LE(r.lateralG, 1.05f * 1.4f);
    EXPECT_LT(r.maxRollDegrees, 12.0f);
}

TEST_F(SkidPad, TheCeilingNotTheStiffnessSetsGrip) {
    const float base = Circle(2.0f).lateralG;
    for (float stiffness : {20.0f, 1000.0f}) {
        SCOPED_TRACE(stiffness);
        const SkidPadResult r = Circle(stiffness);
        EXPECT_TRUE(r.finite);
        EXPECT_NEAR(r.lateralG, base, 0.1f * base);
    }
    // A lower ceiling gives less grip: the ceiling is what decides.
    EXPECT_LT(Circle(2.0f, 1.0f).lateralG, 0.95f * base);
}

TEST_F(WheelTest, BrakedCarHoldsOnTheSlope) {
    struct Case {
        const char* name;
        float yaw;  // relative to facing uphill
        float front, rear;
        float inertia;  // wheel spin inertia, kg*m^2; 0: the game set-up's heavy wheel
    };
    // A light wheel (a real one's few kg*m^2) soaks up the brake's work in the tyre row unless the
    // two are solved together; then a braked car crept down the slope at centimetres a second.
    const Case cases[] = {
        {"facing up, rear brakes", 0, 0, 8000, 0},
        {"facing down, rear brakes", 180, 0, 8000, 0},
        {"across, rear brakes", 90, 0, 8000, 0},
        {"facing up, coasting brake on all four", 0, 1000, 1000, 0},
        {"facing up, rear brakes, light wheels", 0, 0, 8000, 2.0f},
        {"facing down, rear brakes, light wheels", 180, 0, 8000, 2.0f},
        {"across, rear brakes, light wheels", 90, 0, 8000, 2.0f},
        {"facing down, coasting brake on all four, light wheels", 180, 1000, 1000, 2.0f},
    };
    const Quaternion tilt = Quaternion::Euler(-10, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proving::BoxCar car = Car(ground.SlopePoint(40), tilt * Quaternion::Euler(0, c.yaw, 0));
        for (WheelCollider* w : car.wheels) w->setSpinInertia(c.inertia);
        Brakes(car, c.front, c.rear);
        Run(1.0f);
        const Vector3 settled = car.root->transform().position();
        Run(10.0f);
        EXPECT_LT(Vector3::Distance(car.root->transform().position(), settled), 0.01f);
        car.root->SetActive(false);
    }
}

TEST_F(WheelTest, UnbrakedCarRollsDownTheSlope) {
    const Quaternion tilt = Quaternion::Euler(-10, 0, 0);
    proving::BoxCar car = Car(ground.SlopePoint(60), tilt * Quaternion::Euler(0, 180, 0));
    Run(2.0f);
    const float v0 = car.body->velocity().magnitude();
    Run(1.0f);
    const Vector3 v = car.body->velocity();
    EXPECT_GE(v.magnitude() - v0, 0.3f);                         // >= 0.3 m/s^2: the floor is no glue
    EXPECT_LT(Vector3::Dot(v, ground.slopeUphill), 0.0f);        // downhill
    EXPECT_GT(car.wheels[0]->rpm(), 0.0f);                       // rolling, facing downhill
}

TEST_F(WheelTest, SleepsAtRestAndWakesForTorque) {
    proving::BoxCar car = Car(ground.straightStart);
    Run(4.0f);
    ASSERT_TRUE(car.body->IsSleeping());
    EXPECT_EQ(world->stats().sleepingBodies, 1);
    Torque(car, 500.0f);
    Step();
    EXPECT_FALSE(car.body->IsSleeping());
    Run(1.0f);
    EXPECT_GT(ForwardSpeed(car), 0.5f);
    // A car pushing with torque never falls asleep, even when it does not move.
    Torque(car, 0.0f);
    Brakes(car, 0, 0);
    Run(4.0f);
    EXPECT_FALSE(car.body->IsSleeping()) << "still rolling";
}

TEST_F(WheelTest, ArcadeCurveValuesNeverLaunchOrSpinUpTheCar) {
    // Absurd torque on the game's curves (asymptotes 5000 / 7500, stiffness 2): the wheels spin up
    // to their limit but the car only gets what the grip ceiling allows.
    proving::BoxCar car = Car(ground.straightStart);
    Run(0.5f);
    float maxHeight = 0;
    for (int i = 0; i < 150; ++i) {
        Torque(car, 1.0e6f);
        Step();
        maxHeight = std::max(maxHeight, car.root->transform().position().y);
    }
    // Over 3 s the push averages out to no more than the ceiling allows.
    EXPECT_LT(ForwardSpeed(car) / 3.0f, 1.4f * kG * 1.05f);
    EXPECT_GT(ForwardSpeed(car) / 3.0f, 0.5f * kG);
    EXPECT_LT(maxHeight, proving::BoxCar::kRestHeight + 0.1f);
    for (WheelCollider* w : car.wheels) EXPECT_LE(w->rpm() * 6.2831853f / 60.0f * w->radius(), 150.01f);
    EXPECT_LT(std::fabs(car.body->angularVelocity().magnitude()), 1.0f);
}

TEST_F(WheelTest, RandomDrivingStaysFiniteAndGainsNoEnergy) {
    // Three simulated minutes of random torque, brakes and steering; the energy may grow only by
    // what the motors put in (upper bound per step: torque times the larger spin of the step).
    Random::Stream rng(1234);
    proving::BoxCar car = Car({0, 0, -2000});
    Run(0.5f);
    const float e0 = Energy(car);
    double motorWork = 0;
    float torque[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3 * 60 * 50; ++i) {
        if (i % 25 == 0) {
            for (int k = 0; k < 4; ++k) torque[k] = rng.range(-4000.0f, 4000.0f);
            Brakes(car, rng.range(0.0f, 1.0f) < 0.2f ? 8000.0f : 0.0f, rng.range(0.0f, 1.0f) < 0.2f ? 13000.0f : 0.0f);
            Steer(car, rng.range(-28.0f, 28.0f), rng.range(-28.0f, 28.0f));
        }
        // Keep it on the field: steer home when it wanders far.
        if (car.root->transform().position().magnitude() > 2600.0f) Torque(car, 0.0f);
        float before[4];
        for (int k = 0; k < 4; ++k) {
            before[k] = car.wheels[static_cast<size_t>(k)]->rpm() * 6.2831853f / 60.0f;
            car.wheels[static_cast<size_t>(k)]->setMotorTorque(torque[k]);
        }
        Step();
        for (int k = 0; k < 4; ++k) {
            const float after = car.wheels[static_cast<size_t>(k)]->rpm() * 6.2831853f / 60.0f;
            motorWork += std::max(torque[k] * before[k], torque[k] * after) * kDt;
        }
        ASSERT_TRUE(car.body->velocity().isFinite()) << "step " << i;
        ASSERT_TRUE(car.root->transform().position().isFinite()) << "step " << i;
    }
    EXPECT_LE(Energy(car) - e0, motorWork * 1.01 + 0.01 * std::fabs(e0) + 100.0);
    EXPECT_EQ(world->stats().nanEvents, 0);
    EXPECT_GT(car.root->transform().position().y, 0.0f);  // still on the ground, not under it
}

TEST_F(WheelTest, CoastingNeverGainsEnergyOrSpeed) {
    proving::BoxCar car = Car(ground.straightStart);
    Run(0.5f);
    DriveUpTo(car, 30.0f, 3000.0f);
    // Just after the throttle lifts, the spinning wheels still push the car: its speed may rise, but
    // the energy of car and wheels together never does.
    float energy = KineticEnergy(car);
    float worstEnergyGain = -1e9f;
    for (int i = 0; i < 15 * 50; ++i) {
        Step();
        const float e = KineticEnergy(car);
        worstEnergyGain = std::max(worstEnergyGain, e - energy);
        energy = e;
    }
    EXPECT_LE(worstEnergyGain, 1e-4f * energy);
    // Once tread and road agree, the speed never rises either.
    const float tread = car.wheels[0]->rpm() * 6.2831853f / 60.0f * car.wheels[0]->radius();
    ASSERT_NEAR(tread, ForwardSpeed(car), 0.05f * ForwardSpeed(car));
    float previous = ForwardSpeed(car);
    float worstGain = -1;
    for (int i = 0; i < 500; ++i) {
        Step();
        const float v = ForwardSpeed(car);
        worstGain = std::max(worstGain, v - previous);
        previous = v;
    }
    EXPECT_LE(worstGain, 1e-3f);
    EXPECT_GT(previous, 20.0f);  // a free-rolling car keeps most of its speed
}

TEST_F(WheelTest, DroppedCarBouncesLowerEachTime) {
    proving::BoxCar car = Car(ground.straightStart + Vector3{0, 0.5f, 0});
    std::vector<float> apexes;
    float previousVy = 0;
    for (int i = 0; i < 200; ++i) {
        Step();
        const float vy = car.body->velocity().y;
        if (previousVy > 0 && vy <= 0) apexes.push_back(car.root->transform().position().y);
        previousVy = vy;
    }
    for (size_t i = 1; i < apexes.size(); ++i) EXPECT_LT(apexes[i], apexes[i - 1] + 1e-4f);
    EXPECT_LT(car.root->transform().position().y, proving::BoxCar::kRestHeight + 0.01f);
    EXPECT_GT(car.root->transform().position().y, proving::BoxCar::kRestHeight - 0.02f);
}

TEST_F(WheelTest, TheCarNeverPassesThroughTheWall) {
    struct Case {
        float speed;
        float approachDegrees;  // 0 = straight at the wall
    };
    const Case cases[] = {{30, 0}, {45, 0}, {60, 0}, {80, 0}, {60, 70}, {80, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.speed << " m/s at " << c.approachDegrees << " degrees");
        const Quaternion heading = Quaternion::Euler(0, c.approachDegrees, 0);
        const Vector3 start = Vector3{60, 0, ground.wallNearZ} - (heading * Vector3::forward()) * 12.0f;
        proving::BoxCar car = Car(start, heading);
        car.body->setVelocity(heading * Vector3::forward() * c.speed);
        float maxZ = -1e9f;
        for (int i = 0; i < 100; ++i) {
            Step();
            maxZ = std::max(maxZ, car.root->transform().position().z);
        }
        EXPECT_LT(maxZ, ground.wallNearZ + ground.wallThickness * 0.5f);
        EXPECT_TRUE(car.body->velocity().isFinite());
        car.root->SetActive(false);
    }
}

TEST_F(WheelTest, WheelWithoutABodySaysSoOnce) {
    LogCapture log;
    GameObject* loose = scene().CreateGameObject("loose");
    auto* w = loose->AddComponent<WheelCollider>();
    Run(0.2f);
    EXPECT_EQ(log.count("has no Rigidbody above it"), 1);
    EXPECT_FALSE(w->isGrounded());
    EXPECT_EQ(w->rpm(), 0.0f);
    w->setRadius(-1.0f);
    w->setMotorTorque(std::nanf(""));
    EXPECT_EQ(w->radius(), 0.5f);
    EXPECT_EQ(w->motorTorque(), 0.0f);
    EXPECT_GE(log.count("WheelCollider on 'loose'"), 2);
}

TEST_F(WheelTest, LockedRearWheelsLetTheTailSlide) {
    // Steering at speed with the rear wheels locked: the rear loses its sideways grip and the car
    // rotates more than with rolling rear wheels (the game's drift).
    auto yawAfterTurn = [this](bool lockRear, float x) {
        proving::BoxCar car = Car({x, 0, -2000});
        Run(0.5f);
        DriveUpTo(car, 20.0f);
        Brakes(car, 0.0f, lockRear ? 13000.0f : 0.0f);
        const float yaw0 = car.root->transform().eulerAngles().y;
        for (int i = 0; i < 50; ++i) {
            Steer(car, 15.0f);
            Step();
        }
        const float yaw = signedAngle(car.root->transform().eulerAngles().y - yaw0);
        car.root->SetActive(false);
        return yaw;
    };
    const float rolling = yawAfterTurn(false, -20.0f);
    const float locked = yawAfterTurn(true, 20.0f);
    EXPECT_GT(rolling, 0.0f);  // a right turn
    EXPECT_GT(locked, rolling * 1.2f);
}

TEST_F(WheelTest, AntiLockKeepsBrakedWheelsRollingInACornerAndTheHandBrakeStillLocks) {
    // Braking hard in a right-hand corner at 20 m/s. A wheel counts as locked when its tread runs
    // at less than a tenth of the road speed (forward slip below -0.9); the anti-lock holds it near
    // the curve's peak slip (about -0.3 with these curves).
    struct Case {
        const char* name;
        bool antiLock, handBrake;
        float brakeScale;  // the foot brake's N*m per unit asked; the hand brake is never scaled
        bool frontLocked, rearLocked;
    };
    const Case cases[] = {
        {"plain brakes lock every wheel", false, false, 1.0f, true, true},
        {"anti-lock keeps every wheel rolling", true, false, 1.0f, false, false},
        {"the hand brake locks the back wheels past the anti-lock", true, true, 1.0f, false, true},
        {"a scaled-down foot brake cannot lock a wheel", false, false, 0.05f, false, false},
        {"the hand brake locks the back wheels past the scale", false, true, 0.05f, false, true},
    };
    float x = -40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proving::BoxCar car = Car({x, 0, -2000});
        x += 20.0f;
        for (WheelCollider* w : car.wheels) {
            w->setAntiLock(c.antiLock);
            w->setBrakeScale(c.brakeScale);
        }
        car.wheels[2]->setHandBrake(c.handBrake);
        car.wheels[3]->setHandBrake(c.handBrake);
        Run(0.5f);
        DriveUpTo(car, 20.0f);
        float worstSlip[4] = {0, 0, 0, 0};
        for (int i = 0; i < 25; ++i) {
            Steer(car, 12.0f);
            Brakes(car, 13000.0f, 13000.0f);
            Step();
            for (int k = 0; k < 4; ++k) {
                WheelHit hit;
                if (i >= 5 && car.wheels[k]->GetGroundHit(hit)) worstSlip[k] = std::min(worstSlip[k], hit.forwardSlip);
            }
        }
        ASSERT_GT(ForwardSpeed(car), 5.0f) << "the car must still be rolling at the end";
        for (int k = 0; k < 4; ++k) {
            const bool locked = worstSlip[k] < -0.9f;
            EXPECT_EQ(locked, k < 2 ? c.frontLocked : c.rearLocked) << "wheel " << k << " forward slip " << worstSlip[k];
        }
        car.root->SetActive(false);
    }
}

TEST_F(WheelTest, TractionControlKeepsALightDrivenWheelAtThePeakSlip) {
    // Light wheels (2 kg*m^2) under 6 kN*m each from rest: without traction control the tread
    // flares to many times the road speed; with it the wheels run near the slip where the forward
    // curve gives the asked share of its peak, and the car still pulls away.
    // In the air (a jump, or front wheels lifted at a launch) the car's own speed stands for the
    // road's: a light wheel in the air flared to the speed cap within a step.
    struct Case {
        const char* name;
        float share;
        bool air;
        bool flares;
    };
    const Case cases[] = {{"off: the wheels flare", 0.0f, false, true},
                          {"on: held at the slip", 0.7f, false, false},
                          {"off, in the air: the wheels flare", 0.0f, true, true},
                          {"on, in the air: held to the car's speed", 0.7f, true, false}};
    float x = -40.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proving::BoxCar car = Car({x, c.air ? 30.0f : 0.0f, -1500});
        x += 20.0f;
        for (WheelCollider* w : car.wheels) {
            w->setSpinInertia(2.0f);
            w->setTractionControl(c.share);
        }
        if (c.air) {
            // Falling from 30 m: no ground for the first second and a half.
            float worst = 0.0f;
            for (int i = 0; i < 50; ++i) {
                Torque(car, 6000.0f);
                Step();
                for (WheelCollider* w : car.wheels) {
                    ASSERT_FALSE(w->isGrounded());
                    worst = std::max(worst, w->rpm() * 6.2831853f / 60.0f * w->radius());
                }
            }
            if (c.flares) {
                EXPECT_GT(worst, 50.0f);
            } else {
                EXPECT_LT(worst, 1.5f);  // the slip of a standstill (1 m/s at most) and no more
            }
            car.root->SetActive(false);
            continue;
        }
        Run(0.5f);
        float worst = 0.0f;
        for (int i = 0; i < 100; ++i) {
            Torque(car, 6000.0f);
            Step();
            for (WheelCollider* w : car.wheels) {
                const float tread = w->rpm() * 6.2831853f / 60.0f * w->radius();
                worst = std::max(worst, tread - ForwardSpeed(car));
            }
        }
        const float v = ForwardSpeed(car);
        EXPECT_GT(v, 8.0f) << "the car must pull away";
        if (c.flares) {
            EXPECT_GT(worst, 20.0f);
        } else {
            // The box car's curves give 70% of their peak at a slip of about 0.57; plus a step of speed.
            EXPECT_LT(worst, 0.65f * v + 1.0f);
        }
        car.root->SetActive(false);
    }
}
