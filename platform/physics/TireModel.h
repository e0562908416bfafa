#pragma once
// The tyre model's pure functions, shared by WheelCollider and its tests. No state, no Bullet.
// Plain values and pure functions: any thread.
#include "platform/physics/WheelFrictionCurve.h"

namespace lap::tire {

// The curve's value at |slip| (guards of WheelFrictionCurve.h applied; stiffness and ceiling not).
float EvaluateCurve(const WheelFrictionCurve& c, float slip);

// Friction coefficient at |slip|: min(stiffness * curve, ceiling), never negative.
float Coefficient(const WheelFrictionCurve& c, float slip, float ceiling);

// The curve's guarded extremum slip (>= 1e-3), used to normalise combined slip.
float GuardedExtremumSlip(const WheelFrictionCurve& c);

// Longitudinal and lateral force limits (N) of a tyre with normal load `load` (N) at the given
// slips, with the normalised combined-slip method: each curve is evaluated at the combined slip rho
// times its own extremum, and each direction gets its share |sigma_i| / rho.
struct Limits {
    float longitudinal = 0.0f;
    float lateral = 0.0f;
};
Limits CombinedLimits(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip, float load, float ceiling);

// Weight of the static floor for a contact sliding at `speed` m/s: 1 below 0.2, 0 above 1.5, smooth between.
float StaticFloorWeight(float speed);

// One pass of the brake row on a wheel spinning at `omega` (rad/s) with spin inertia `inertia`:
// the accumulated angular impulse `accumulated` (N*m*s) stays within +-brakeTorque*h. Returns the
// new spin; the brake can stop the wheel but never reverse it.
float BrakeRow(float omega, float inertia, float brakeTorque, float h, float& accumulated);

// The smallest |slip| at which the coefficient (ceiling applied) reaches `fraction` of the largest
// it gives at any slip: where an anti-lock brake holds a wheel. The curve rises to its extremum
// and then moves monotonically to the asymptote, so the largest value is at one of the two knots.
float PeakSlip(const WheelFrictionCurve& c, float ceiling, float fraction = 0.95f);

// The brake row of an anti-lock brake: like BrakeRow, but the brake takes the spin no lower than
// `floorOmega` (same sign as the wheel's rolling, smaller in size); below it the brake only lets go
// of what it applied this substep, it never spins the wheel up.
float AntiLockBrakeRow(float omega, float inertia, float brakeTorque, float h, float floorOmega, float& accumulated);

// The tyre's forward row and the wheel's brake solved together, one pass of the solve. A brake
// that can hold the wheel at `targetOmega` (0 for a plain brake; the anti-lock's floor) holds it
// there, and the tyre then works against the chassis alone (effective mass 1 / chassisK), so a light
// wheel's brake stops the car as surely as a heavy one's. A brake that cannot gives what it can and
// the tyre row runs on the freed wheel (chassisK + r^2 / I). `vx` is the contact's speed along the
// tyre, `limit` the tyre's impulse bound (N*s), `brakeLo` .. `brakeHi` the bounds of the brake's
// accumulated angular impulse. Updates the accumulators and `omega`; returns the change of the
// tyre impulse, for the caller to apply to the chassis.
struct TreadBrake {
    float vx = 0.0f;
    float radius = 0.3f;
    float inertia = 1.0f;
    float chassisK = 0.0f;
    float limit = 0.0f;
    float targetOmega = 0.0f;
    float brakeLo = 0.0f, brakeHi = 0.0f;
};
float TreadAndBrakeRow(const TreadBrake& row, float& omega, float& lambdaTyre, float& lambdaBrake);

// One backward-Euler step of a slip relaxing toward `slip` over `length` metres while the tyre
// rolls `speed` m/s for `h` s; stable at any speed. length <= 0 gives `slip`.
float RelaxSlip(float lagged, float slip, float speed, float h, float length);

}  // namespace lap::tire
