// Handling of the shipped cars on the proving ground, driven through VehicleControl with the
// player's inputs. Ranges, not exact figures: the cars are tuned with these numbers and a change
// of the tyre model or of a car file that leaves them in range is fine.
#include "testing/CarHandling.h"
#include "content/cars/CarLoader.h"
#include "game/vehicle/VehicleControl.h"
#include "platform/core/Random.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace lap;
using namespace lap::content;

namespace {

const CarCatalog& Catalog() {
    static const CarCatalogResult r = CarLoader::LoadCatalog(CarLoader::DataDir());
    EXPECT_TRUE(r.ok()) << r.message();
    return r.catalog;
}

// The garage's default car and its extremes: lightest and heaviest, cheapest and dearest.
std::vector<const CarData*> GarageExtremes() {
    const auto& p = Catalog().player;
    std::vector<const CarData*> cars;
    if (p.empty()) return cars;
    auto add = [&](const CarData* c) {
        if (std::find(cars.begin(), cars.end(), c) == cars.end()) cars.push_back(c);
    };
    add(&p[0]);
    add(&*std::min_element(p.begin(), p.end(), [](const CarData& a, const CarData& b) { return a.mass < b.mass; }));
    add(&*std::max_element(p.begin(), p.end(), [](const CarData& a, const CarData& b) { return a.mass < b.mass; }));
    add(&p.back());
    return cars;
}

}  // namespace

TEST(Handling, DefaultCarAndGarageExtremesStayInTheArcadeRanges) {
    HandlingRig rig;
    std::vector<std::pair<const CarData*, HandlingFigures>> rows;
    for (const CarData* car : GarageExtremes()) {
        SCOPED_TRACE(car->id);
        const HandlingFigures f = MeasureHandling(rig, *car);
        rows.push_back({car, f});
        EXPECT_TRUE(f.finite);
        EXPECT_GE(f.topSpeed, 140.0f);
        EXPECT_LE(f.topSpeed, 220.0f);
        EXPECT_LT(std::fabs(f.topSpeedGain), 0.5f) << "top speed still rising after 60 s";
        EXPECT_GE(f.zeroTo100, 3.0f);
        EXPECT_LE(f.zeroTo100, 8.0f);
        EXPECT_GE(f.braking, 25.0f);
        EXPECT_LE(f.braking, 60.0f);
        EXPECT_LT(f.brakingYaw, 5.0f) << "the car turned while braking straight";
        EXPECT_GE(f.lateralG, 0.9f);
        EXPECT_LE(f.lateralG, 1.6f);
        EXPECT_FALSE(f.spunOut);
        EXPECT_LT(f.slopeDrift, 0.05f) << "held on its brakes it crept down the 10 degree slope";
        EXPECT_LT(f.restJitter, 0.002f) << "standing still it jittered";
        EXPECT_TRUE(f.wallHeld) << "at 60 m/s it passed through the wall";
    }
    std::printf("%s", HandlingTable(rows).c_str());
}

// Every car of both garages drives a lap of the proving ground's circuit under scripted input.
TEST(Handling, EveryTemplateDrivesTheCircuit) {
    HandlingRig rig;
    std::vector<const CarData*> cars;
    for (const CarData& c : Catalog().player) cars.push_back(&c);
    for (const CarData& c : Catalog().opponent) cars.push_back(&c);
    ASSERT_EQ(cars.size(), 20u);
    for (const CarData* car : cars) {
        SCOPED_TRACE(car->id);
        const CircuitLap lap = DriveCircuit(rig, *car, 120.0f);
        EXPECT_TRUE(lap.finite);
        EXPECT_TRUE(lap.upright);
        EXPECT_GT(lap.lapTime, 0.0f) << "did not complete the lap";
        EXPECT_LT(lap.maxOffLine, 25.0f);
        EXPECT_GT(lap.topSpeed, 120.0f);
    }
}

// Ten minutes of random driving: every state stays finite, the speed never exceeds what the
// engine can give (no energy from nowhere), and once let go the car comes to rest.
TEST(Handling, TenMinutesOfRandomInputsStaySound) {
    HandlingRig rig;
    const CarData& car = Catalog().player[0];
    auto s = rig.Spawn(car, {0.0f, 0.0f, 0.0f}, Quaternion::identity());
    Random::Stream rng(20240611);
    float steer = 0.0f, throttle = 0.0f;
    bool hand = false, boost = false;
    int nextChange = 0;
    float maxSpeed = 0.0f, maxSpin = 0.0f;
    bool finite = true;
    for (int step = 0; step < 10 * 60 * 50; ++step) {
        if (step >= nextChange) {
            steer = rng.range(-1.0f, 1.0f);
            throttle = rng.range(-0.6f, 1.0f);
            hand = rng.value01() < 0.1f;
            boost = rng.value01() < 0.3f;
            nextChange = step + rng.range(10, 100);
        }
        // Stay on the field: near its edges turn back toward the middle, and while heading out,
        // slow down enough to make the turn (a car that does not spin needs room to turn round).
        Transform& t = s.root->transform();
        const Vector3 p = t.position();
        if (std::fabs(p.x) > 100.0f || std::fabs(p.z) > 2500.0f) {
            const Vector3 home = t.InverseTransformPoint({0.0f, 0.0f, 0.0f});
            steer = home.x > 0.0f ? 1.0f : -1.0f;
            if (home.z < 0.0f && s.vc->speed > 40.0f) throttle = -1.0f;
        }
        rig.SetInputs(steer, throttle, hand, boost);
        rig.Run(0.02f);
        const Vector3 v = s.body->velocity();
        const Vector3 w = s.body->angularVelocity();
        finite = finite && std::isfinite(v.x + v.y + v.z + w.x + w.y + w.z + p.x + p.y + p.z);
        if (!finite) break;
        maxSpeed = std::max(maxSpeed, v.magnitude());
        maxSpin = std::max(maxSpin, w.magnitude());
    }
    EXPECT_TRUE(finite);
    EXPECT_LT(maxSpeed * game::VehicleControl::kSpeedPerMps, 240.0f) << "faster than the engine allows";
    EXPECT_LE(maxSpin, 20.0f);
    EXPECT_EQ(rig.physics().stats().nanEvents, 0);
    // Let go, hold the brake: it stops and stays.
    rig.SetInputs(0.0f, 0.0f, true);
    rig.Run(15.0f);
    EXPECT_LT(s.body->velocity().magnitude(), 0.1f);
    EXPECT_LT(s.body->angularVelocity().magnitude(), 0.1f);
}

// What a player meets: a full steering tap or a held 40% steer at speed must not spin the car,
// and a wall hit at 100 scrapes along the wall instead of stopping or throwing the car back. The
// default car and the garage's extremes, with no upgrades and (steering rows) with every upgrade
// full, which adds 3 degrees of steering.
TEST(Handling, StepSteerAndBarrierHitsAreForgiving) {
    struct Steer {
        const char* name;
        float speed, steer, seconds;
        float maxSlip;  // degrees
        bool settles;   // straight again (|slip| < 2, |yaw rate| < 5 deg/s) within 1 s of centring
    };
    const Steer steers[] = {
        {"full tap 0.2 s at 60", 60.0f, 1.0f, 0.2f, 15.0f, true},
        {"full tap 0.2 s at 100", 100.0f, 1.0f, 0.2f, 15.0f, true},
        {"40% held 1 s at 80", 80.0f, 0.4f, 1.0f, 20.0f, false},
    };
    struct Wall {
        float degrees;
        float minKept;  // share of the speed kept 1 s after the hit
    };
    const Wall walls[] = {{10.0f, 0.8f}, {45.0f, 0.45f}};
    HandlingRig rig;
    for (const CarData* car : GarageExtremes()) {
        SCOPED_TRACE(car->id);
        for (float upgrades : {0.0f, 1.0f}) {
            SCOPED_TRACE(upgrades > 0.0f ? "every upgrade full" : "no upgrades");
            rig.SetUpgrades(upgrades, upgrades, upgrades);
            for (const Steer& s : steers) {
                SCOPED_TRACE(s.name);
                const StepSteer r = MeasureStepSteer(rig, *car, s.speed, s.steer, s.seconds);
                EXPECT_FALSE(r.spun);
                EXPECT_LT(r.peakSlip, s.maxSlip);
                EXPECT_GT(r.peakSlip, 0.5f) << "the steering did nothing";
                if (s.settles) {
                    EXPECT_GE(r.settleTime, 0.0f) << "never ran straight again";
                    EXPECT_LE(r.settleTime, 1.0f);
                }
            }
        }
        rig.SetUpgrades(0.0f, 0.0f, 0.0f);
        for (const Wall& w : walls) {
            SCOPED_TRACE(w.degrees);
            const float kept = MeasureBarrierHit(rig, *car, w.degrees);
            EXPECT_GE(kept, w.minKept);
        }
    }
}

// Braking from 78 with the anti-lock brakes: the wheels keep turning, so the engine follows the
// road speed through the gear and the gearbox stays where it was (locked wheels dropped the engine
// to idle and the gearbox five gears in under a second).
TEST(Handling, EngineFollowsTheRoadWhileBraking) {
    HandlingRig rig;
    for (const CarData* car : GarageExtremes()) {
        SCOPED_TRACE(car->id);
        const BrakingRpm b = MeasureBrakingRpm(rig, *car);
        EXPECT_GT(b.minRpm, 0.8f * b.roadRpm);
        EXPECT_GE(b.gearAtEnd, b.gearAtBrake - 1);
    }
}
