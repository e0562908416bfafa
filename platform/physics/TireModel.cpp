/*
 * Turns wheel slip into friction limits and solves the brake and tyre impulses that act on a
 * wheel's spin. The curve functions build on each other: a guarded curve gives a coefficient,
 * which feeds the combined limits and the peak search. The row functions clamp a running impulse
 * total and return or write the new spin. Nothing is stored here, so the caller keeps the totals
 * and the lagged slip between calls.
 */
#include "platform/physics/TireModel.h"

#include <algorithm>
#include <cmath>

namespace lap::tire {

namespace {
constexpr float kMinSlip = 1e-3f;
float nonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
}  // namespace

float GuardedExtremumSlip(const WheelFrictionCurve& c) {
    return std::isfinite(c.extremumSlip) ? std::max(c.extremumSlip, kMinSlip) : kMinSlip;
}

float EvaluateCurve(const WheelFrictionCurve& c, float slip) {
    const float xe = GuardedExtremumSlip(c);
    // Kept above xe so the falling part never divides by zero.
    const float xa = std::isfinite(c.asymptoteSlip) ? std::max(c.asymptoteSlip, xe + kMinSlip) : xe + kMinSlip;
    const float ye = nonNegative(c.extremumValue);
    const float ya = nonNegative(c.asymptoteValue);
    if (std::isnan(slip)) return 0.0f;
    const float x = std::fabs(slip);
    if (x <= xe) {
        const float t = x / xe;
        // Reaches ye with zero slope, where the next part also starts flat; half the extremum slip
        // gives 0.75 * ye.
        return ye * t * (2.0f - t);
    }
    if (x < xa) {
        const float t = (x - xe) / (xa - xe);
        return ye + (ya - ye) * (t * t * (3.0f - 2.0f * t));
    }
    return ya;
}

float Coefficient(const WheelFrictionCurve& c, float slip, float ceiling) {
    const float mu = nonNegative(c.stiffness) * EvaluateCurve(c, slip);
    // A non-finite ceiling becomes 0, so infinity means no grip rather than no limit.
    return std::min(mu, nonNegative(ceiling));
}

Limits CombinedLimits(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip, float load, float ceiling) {
    Limits out;
    if (!(load > 0.0f) || !std::isfinite(load)) return out;
    if (!std::isfinite(forwardSlip) || !std::isfinite(sidewaysSlip)) return out;
    const float xf = GuardedExtremumSlip(forward);
    const float xs = GuardedExtremumSlip(sideways);
    const float sx = forwardSlip / xf;
    const float sy = sidewaysSlip / xs;
    // Both curves are read at the same normalised slip and share the result by direction: sx = 3,
    // sy = 4 gives rho = 5, with factors 0.6 and 0.8.
    const float rho = std::sqrt(sx * sx + sy * sy);
    if (rho <= 1e-4f) return out;
    out.longitudinal = load * Coefficient(forward, rho * xf, ceiling) * std::fabs(sx) / rho;
    out.lateral = load * Coefficient(sideways, rho * xs, ceiling) * std::fabs(sy) / rho;
    return out;
}

// 1 up to 0.2, 0 from 1.5, and 0.5 at 0.85; the sign of speed is ignored.
float StaticFloorWeight(float speed) {
    const float x = std::clamp((std::fabs(speed) - 0.2f) / (1.5f - 0.2f), 0.0f, 1.0f);
    return 1.0f - x * x * (3.0f - 2.0f * x);
}

float BrakeRow(float omega, float inertia, float brakeTorque, float h, float& accumulated) {
    const float bound = nonNegative(brakeTorque) * h;
    const float want = -omega * inertia;
    const float old = accumulated;
    // Clamping the total, not the step, lets a later pass hand back impulse. With omega 10,
    // inertia 1 and bound 5, a first pass leaves omega at 5.
    accumulated = std::clamp(old + want, -bound, bound);
    return omega + (accumulated - old) / inertia;
}

float PeakSlip(const WheelFrictionCurve& c, float ceiling, float fraction) {
    const float xe = GuardedExtremumSlip(c);
    const float xa = std::isfinite(c.asymptoteSlip) ? std::max(c.asymptoteSlip, xe + kMinSlip) : xe + kMinSlip;
    const float top = std::max(Coefficient(c, xe, ceiling), Coefficient(c, xa, ceiling));
    if (!(top > 0.0f)) return xe;
    const float want = std::clamp(fraction, 0.0f, 1.0f) * top;
    // The coefficient is monotonic on each side of the extremum: bisect the part where it rises.
    float lo = 0.0f, hi = Coefficient(c, xe, ceiling) >= want ? xe : xa;
    if (hi > xe) lo = xe;
    for (int i = 0; i < 30; ++i) {
        const float mid = 0.5f * (lo + hi);
        if (Coefficient(c, mid, ceiling) >= want) hi = mid;
        else lo = mid;
    }
    // hi meets the wanted coefficient throughout, so the result errs to the high side.
    return hi;
}

float AntiLockBrakeRow(float omega, float inertia, float brakeTorque, float h, float floorOmega, float& accumulated) {
    const float bound = nonNegative(brakeTorque) * h;
    // Aims at floorOmega instead of standstill; a wheel already below it only gets earlier brake
    // impulse back.
    const float want = (floorOmega - omega) * inertia;
    const float old = accumulated;
    // A brake's impulse opposes the rolling: negative for a wheel rolling forward.
    if (floorOmega >= 0.0f) accumulated = std::clamp(old + want, -bound, 0.0f);
    else accumulated = std::clamp(old + want, 0.0f, bound);
    return omega + (accumulated - old) / inertia;
}

float TreadAndBrakeRow(const TreadBrake& row, float& omega, float& lambdaTyre, float& lambdaBrake) {
    const float r = row.radius;
    const float inertia = std::max(row.inertia, 1e-6f);
    const float bound = nonNegative(row.limit);
    // Held: the wheel at its target, the tyre against the chassis only.
    const float kc = std::max(row.chassisK, 1e-9f);
    float tyre = std::clamp(lambdaTyre - (row.vx - row.targetOmega * r) / kc, -bound, bound);
    float dTyre = tyre - lambdaTyre;
    // The brake must also cancel the tyre's reaction on the wheel, hence r * dTyre.
    const float brake = lambdaBrake + inertia * (row.targetOmega - omega) + r * dTyre;
    if (brake >= row.brakeLo && brake <= row.brakeHi) {
        lambdaTyre = tyre;
        lambdaBrake = brake;
        omega = row.targetOmega;
        return dTyre;
    }
    // Not held: the brake gives what it can and the tyre turns the freed wheel.
    const float given = std::clamp(brake, row.brakeLo, row.brakeHi);
    omega += (given - lambdaBrake) / inertia;
    lambdaBrake = given;
    // A freed wheel yields too: r = 0.3 with inertia 0.9 adds 0.1.
    const float kf = kc + r * r / inertia;
    tyre = std::clamp(lambdaTyre - (row.vx - omega * r) / kf, -bound, bound);
    dTyre = tyre - lambdaTyre;
    lambdaTyre = tyre;
    omega -= dTyre * r / inertia;
    // row.vx is left as it was, so applying this change to the chassis falls to the caller.
    return dTyre;
}

float RelaxSlip(float lagged, float slip, float speed, float h, float length) {
    if (!(length > 0.0f) || !std::isfinite(lagged)) return slip;
    const float q = std::fabs(speed) * h / length;
    // Implicit step, so a large q cannot overshoot: q = 1 closes half the gap, and zero speed
    // holds the lagged value.
    return (lagged + q * slip) / (1.0f + q);
}

}  // namespace lap::tire
