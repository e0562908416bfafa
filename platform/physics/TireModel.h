#pragma once
// The tyre model's pure functions, shared by WheelCollider and its tests. No state, no Bullet.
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

}  // namespace lap::tire
