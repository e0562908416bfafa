// The tyre model's pure pieces: the friction curve, the grip ceiling, combined slip, the static
// floor and the brake row.
#include "platform/physics/TireModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lap;

namespace {

// Fields run extremum slip, extremum value, asymptote slip, asymptote value, stiffness: this curve
// peaks at 1.0 for slip 0.4 and settles at 0.5 from slip 0.8 on.
const WheelFrictionCurve kForward{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
const WheelFrictionCurve kSideways{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
// What the car set-up writes: asymptotes far above the extremum, stiffness 2.
const WheelFrictionCurve kGameForward{2.0f, 1.0f, 20.0f, 5000.0f, 2.0f};
const WheelFrictionCurve kGameSideways{0.2f, 1.0f, 2.0f, 7500.0f, 2.0f};

}  // namespace

TEST(FrictionCurve, KnotsAreContinuousAndTheShapeIsRight) {
    struct Case {
        const char* name;
        WheelFrictionCurve c;
    };
    const Case cases[] = {{"forward default", kForward}, {"sideways default", kSideways}, {"game forward", kGameForward},
                          {"game sideways", kGameSideways}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const WheelFrictionCurve& c = k.c;
        const float eps = 1e-4f;
        EXPECT_FLOAT_EQ(tire::EvaluateCurve(c, 0.0f), 0.0f);
        EXPECT_NEAR(tire::EvaluateCurve(c, c.extremumSlip), c.extremumValue, 1e-5f);
        // The tolerance grows with the asymptote because a tail climbing to 7500 moves much more
        // over the same tiny slip step than one falling to 0.5; for 7500 it is 7.5.
        EXPECT_NEAR(tire::EvaluateCurve(c, c.extremumSlip - eps), tire::EvaluateCurve(c, c.extremumSlip + eps),
                    1e-3f * std::max(1.0f, c.asymptoteValue));
        EXPECT_NEAR(tire::EvaluateCurve(c, c.asymptoteSlip - eps), c.asymptoteValue, 1e-2f * std::max(1.0f, c.asymptoteValue));
        EXPECT_FLOAT_EQ(tire::EvaluateCurve(c, c.asymptoteSlip * 3), c.asymptoteValue);
        // Rising up to the extremum, then monotonic toward the asymptote.
        float previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const float x = c.extremumSlip * static_cast<float>(i) / 100.0f;
            const float y = tire::EvaluateCurve(c, x);
            EXPECT_GE(y, previous);
            previous = y;
        }
        // The default curves drop from 1.0 to 0.5 or 0.75 while the game curves rise, so the
        // direction to test is chosen per curve.
        const bool falls = c.asymptoteValue < c.extremumValue;
        previous = c.extremumValue;
        for (int i = 1; i <= 100; ++i) {
            const float x = c.extremumSlip + (c.asymptoteSlip - c.extremumSlip) * static_cast<float>(i) / 100.0f;
            const float y = tire::EvaluateCurve(c, x);
            if (falls) {
                EXPECT_LE(y, previous + 1e-6f);
            } else {
                EXPECT_GE(y, previous - 1e-6f);
            }
            previous = y;
        }
        // The sign of the slip does not matter.
        EXPECT_FLOAT_EQ(tire::EvaluateCurve(c, -0.3f), tire::EvaluateCurve(c, 0.3f));
    }
}

// A range stands in for an exact value: where lo equals hi the result is pinned, and only the zero
// extremum slip case may land anywhere from the asymptote to the peak.
TEST(FrictionCurve, DegenerateCurvesStayFiniteAndSane) {
    struct Case {
        const char* name;
        WheelFrictionCurve c;
        float slip;
        float lo, hi;  // expected range of the value
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"asymptote slip below extremum: a step to the asymptote", {0.4f, 1.0f, 0.1f, 0.5f, 1.0f}, 1.0f, 0.5f, 0.5f},
        {"zero extremum slip: already past the peak", {0.0f, 1.0f, 0.8f, 0.5f, 1.0f}, 0.5f, 0.5f, 1.0f},
        {"negative values count as zero", {0.4f, -1.0f, 0.8f, -3.0f, 1.0f}, 0.3f, 0.0f, 0.0f},
        {"NaN slip reads zero", kForward, nan, 0.0f, 0.0f},
        {"infinite slip reads the asymptote", kForward, std::numeric_limits<float>::infinity(), 0.5f, 0.5f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const float y = tire::EvaluateCurve(k.c, k.slip);
        EXPECT_TRUE(std::isfinite(y));
        EXPECT_GE(y, k.lo - 1e-5f);
        EXPECT_LE(y, k.hi + 1e-5f);
    }
}

TEST(FrictionCurve, TheCeilingNotTheCurveSetsPeakGrip) {
    struct Case {
        const char* name;
        WheelFrictionCurve c;
        float slip;
        float ceiling;
        float expected;
    };
    // Expected is the smaller of curve value times stiffness and the ceiling. Slip 0.2 on kForward
    // is halfway to the peak, where the curve gives 0.75 rather than a linear 0.5, still under
    // 1.4. At stiffness 0.5 the peak of 1.0 becomes 0.5; at stiffness 1000 even slip 0.01 far
    // exceeds 1.8 and is cut to it.
    const Case cases[] = {
        {"game forward at a spin", kGameForward, 10.0f, 1.4f, 1.4f},
        {"game sideways at a slide", kGameSideways, 1.5f, 1.4f, 1.4f},
        {"below the ceiling", kForward, 0.2f, 1.4f, 0.75f},
        {"stiffness scales", {0.4f, 1.0f, 0.8f, 0.5f, 0.5f}, 0.4f, 1.4f, 0.5f},
        {"zero stiffness, no grip", {0.4f, 1.0f, 0.8f, 0.5f, 0.0f}, 0.4f, 1.4f, 0.0f},
        {"huge stiffness capped", {0.4f, 1.0f, 0.8f, 0.5f, 1000.0f}, 0.01f, 1.8f, 1.8f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(tire::Coefficient(k.c, k.slip, k.ceiling), k.expected, 1e-4f);
    }
}

TEST(CombinedSlip, SharesTheCeilingBetweenDirections) {
    const float load = 3000.0f;
    // One direction only: the plain curve.
    tire::Limits l = tire::CombinedLimits(kForward, kSideways, 0.2f, 0.0f, load, 1.4f);
    EXPECT_NEAR(l.longitudinal, load * tire::Coefficient(kForward, 0.2f, 1.4f), 1e-2f);
    EXPECT_NEAR(l.lateral, 0.0f, 1e-3f);
    // Sideways slip is negative here but the limit is compared with a positive force: limits are
    // magnitudes without direction.
    l = tire::CombinedLimits(kForward, kSideways, 0.0f, -0.1f, load, 1.4f);
    EXPECT_NEAR(l.lateral, load * tire::Coefficient(kSideways, 0.1f, 1.4f), 1e-2f);
    // Never more than the ceiling in total, whatever the curve values.
    const float slips[][2] = {{-1.0f, 0.05f}, {3.0f, 0.3f}, {0.5f, 2.0f}, {-1.0f, -1.0f}, {0.01f, 0.01f}};
    for (const auto& s : slips) {
        const tire::Limits g = tire::CombinedLimits(kGameForward, kGameSideways, s[0], s[1], load, 1.4f);
        // The two limits act at right angles, so their vector length is what must fit under 1.4
        // times 3000, or 4200; checking each alone would let the total reach about 1.41 times
        // that.
        EXPECT_LE(std::hypot(g.longitudinal, g.lateral), 1.4f * load * 1.0001f);
    }
    // A locked wheel keeps only a small share of its sideways grip: the tail steps out.
    const tire::Limits rolling = tire::CombinedLimits(kForward, kSideways, 0.0f, 0.1f, load, 1.4f);
    const tire::Limits locked = tire::CombinedLimits(kForward, kSideways, -1.0f, 0.1f, load, 1.4f);
    EXPECT_LT(locked.lateral, 0.5f * rolling.lateral);
    // With no slip at all there is no direction to split the grip by; the exact comparison also
    // rejects a NaN from dividing zero by zero.
    EXPECT_EQ(tire::CombinedLimits(kForward, kSideways, 0.0f, 0.0f, load, 1.4f).lateral, 0.0f);
    EXPECT_EQ(tire::CombinedLimits(kForward, kSideways, 0.3f, 0.1f, 0.0f, 1.4f).longitudinal, 0.0f);
}

// Full weight must hold at 0.2 and be gone by 1.5; in between, the test only asks that it be lower
// at 1.0 than at 0.5, leaving the shape of the fade open.
TEST(StaticFloor, FullAtRestGoneAtSpeed) {
    EXPECT_FLOAT_EQ(tire::StaticFloorWeight(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(tire::StaticFloorWeight(0.2f), 1.0f);
    EXPECT_FLOAT_EQ(tire::StaticFloorWeight(1.5f), 0.0f);
    EXPECT_FLOAT_EQ(tire::StaticFloorWeight(30.0f), 0.0f);
    EXPECT_GT(tire::StaticFloorWeight(0.5f), tire::StaticFloorWeight(1.0f));
}

TEST(BrakeRow, StopsButNeverReversesTheSpin) {
    struct Case {
        const char* name;
        float omega, inertia, torque, h;
        bool locks;  // torque * h >= inertia * |omega|
    };
    // Torque times h over inertia is the spin removed per step: 8000 * 0.01 / 80 = 1, so 50
    // becomes 49 and a spin of exactly 1 stops. The light wheel loses 200 * 0.01 / 1 = 2, so 100
    // becomes 98 and 1 locks.
    const Case cases[] = {
        {"strong brake slows a fast wheel by tau h / I", 50.0f, 80.0f, 8000.0f, 0.01f, false},
        {"enough to lock exactly", 1.0f, 80.0f, 8000.0f, 0.01f, true},
        {"reverse spin, strong brake", -0.5f, 80.0f, 8000.0f, 0.01f, true},
        {"weak brake only slows", 10.0f, 80.0f, 1000.0f, 0.01f, false},
        {"no brake", 10.0f, 80.0f, 0.0f, 0.01f, false},
        {"light wheel", 100.0f, 1.0f, 200.0f, 0.01f, false},
        {"light wheel locks", 1.0f, 1.0f, 200.0f, 0.01f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float lambda = 0;
        const float after = tire::BrakeRow(c.omega, c.inertia, c.torque, c.h, lambda);
        EXPECT_GE(after * c.omega, 0.0f);  // same sign or zero
        EXPECT_LE(std::fabs(after), std::fabs(c.omega));
        // Lambda holds the brake impulse, limited in either direction to what the torque can give
        // in one step.
        EXPECT_LE(std::fabs(lambda), c.torque * c.h + 1e-6f);
        if (c.locks) {
            EXPECT_EQ(after, 0.0f);
        } else if (c.torque > 0) {
            EXPECT_NEAR(std::fabs(c.omega) - std::fabs(after), c.torque * c.h / c.inertia, 1e-4f);
        }
        // Repeated passes of one solve never push past zero either.
        float w = after;
        // Lambda is carried over from the first call instead of being reset, so these passes
        // continue the same solve.
        for (int i = 0; i < 8; ++i) w = tire::BrakeRow(w, c.inertia, c.torque, c.h, lambda);
        EXPECT_GE(w * c.omega, 0.0f);
    }
}

TEST(AntiLockBrakeRow, BrakesDownToTheFloorAndNeverHoldsAWheelBelowIt) {
    // Inertia 80, h 0.01: 8000 N*m changes the spin by at most 1 rad/s per pass.
    struct Case {
        const char* name;
        float omega, floorOmega, torque;
        float after;  // the spin after one pass
    };
    const Case cases[] = {
        {"fast wheel, weak brake: slowed by tau h / I", 50.0f, 40.0f, 8000.0f, 49.0f},
        {"just above the floor: taken to it", 40.5f, 40.0f, 8000.0f, 40.0f},
        {"below the floor: left alone, the brake never spins it up", 30.0f, 40.0f, 8000.0f, 30.0f},
        {"locked: let go, not held", 0.0f, 40.0f, 8000.0f, 0.0f},
        {"spinning backwards on a forward road: left to the tyre", -2.0f, 40.0f, 8000.0f, -2.0f},
        {"reversing: the same with the signs turned", -40.5f, -40.0f, 8000.0f, -40.0f},
        {"reversing, locked: let go", 0.0f, -40.0f, 8000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float lambda = 0;
        const float after = tire::AntiLockBrakeRow(c.omega, 80.0f, c.torque, 0.01f, c.floorOmega, lambda);
        EXPECT_NEAR(after, c.after, 1e-4f);
        EXPECT_LE(std::fabs(lambda), c.torque * 0.01f + 1e-6f);
        // Later passes of the same solve: once the tyre has spun the wheel up past the floor, the
        // brake takes it back down to the floor and no further.
        const float spunUp = after + 5.0f * (c.floorOmega >= 0.0f ? 1.0f : -1.0f);
        const float again = tire::AntiLockBrakeRow(spunUp, 80.0f, c.torque, 0.01f, c.floorOmega, lambda);
        if (std::fabs(spunUp) > std::fabs(c.floorOmega) && spunUp * c.floorOmega > 0.0f) {
            EXPECT_GE(std::fabs(again), std::fabs(c.floorOmega) - 1e-4f);
        }
        EXPECT_LE(std::fabs(lambda), c.torque * 0.01f + 1e-6f);
    }
}

TEST(TreadAndBrakeRow, AHoldingBrakeLocksTheWheelAndTheTyreStopsTheChassis) {
    // A 2 kg*m^2 wheel of 0.33 m under a 1150 kg chassis (chassisK about 1 / 1150), one 0.01 s pass.
    // A brake that can hold the wheel at its target holds it there and the tyre works against the
    // chassis alone; one that cannot slows it by what it has and never turns it backwards.
    struct Case {
        const char* name;
        float vx, omega, torque, target;
        bool antiLock;
        bool held;           // the wheel ends at the target
        float tyreImpulse;   // the tyre's impulse on the chassis after the pass (N*s); NaN: only its sign
    };
    const float limit = 40.0f;  // N*s, the tyre's bound this pass
    const Case cases[] = {
        {"creeping car, brake holds: the tyre takes the creep out", 0.02f, 0.0f, 8000.0f, 0.0f, false, true, -0.02f * 1150.0f},
        {"rolling fast, brake holds: locked, the tyre slides at its bound", 30.0f, 90.0f, 20000.0f, 0.0f, false, true, -limit},
        {"rolling fast, weak brake: slowed, never reversed", 30.0f, 90.0f, 1000.0f, 0.0f, false, false, NAN},
        {"anti-lock holds the wheel at its floor", 30.0f, 90.0f, 8000.0f, 70.0f, true, true, -limit},
        {"below the anti-lock floor: the brake lets go", 30.0f, 40.0f, 8000.0f, 70.0f, true, false, -limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tire::TreadBrake row;
        row.vx = c.vx;
        row.radius = 0.33f;
        row.inertia = 2.0f;
        row.chassisK = 1.0f / 1150.0f;
        row.limit = limit;
        row.targetOmega = c.target;
        const float bound = c.torque * 0.01f;
        row.brakeLo = -bound;
        row.brakeHi = c.antiLock ? 0.0f : bound;
        float omega = c.omega, tyre = 0.0f, brake = 0.0f;
        const float d = tire::TreadAndBrakeRow(row, omega, tyre, brake);
        EXPECT_FLOAT_EQ(d, tyre);
        if (std::isnan(c.tyreImpulse)) {
            EXPECT_LT(tyre, 0.0f);  // braking the chassis, within its bound
        } else {
            EXPECT_NEAR(tyre, c.tyreImpulse, 1e-3f * std::max(1.0f, std::fabs(c.tyreImpulse)));
        }
        EXPECT_LE(std::fabs(tyre), limit + 1e-4f);
        EXPECT_GE(brake, row.brakeLo - 1e-4f);
        EXPECT_LE(brake, row.brakeHi + 1e-4f);
        EXPECT_GE(omega, 0.0f);  // never turned backwards
        if (c.held) {
            EXPECT_FLOAT_EQ(omega, c.target);
        } else {
            EXPECT_NE(omega, c.target);
        }
        // More passes of the same solve keep every bound and never reverse the wheel.
        for (int i = 0; i < 8; ++i) {
            tire::TreadAndBrakeRow(row, omega, tyre, brake);
            EXPECT_GE(omega, 0.0f);
            EXPECT_LE(std::fabs(tyre), limit + 1e-4f);
            EXPECT_GE(brake, row.brakeLo - 1e-4f);
            EXPECT_LE(brake, row.brakeHi + 1e-4f);
        }
    }
}
