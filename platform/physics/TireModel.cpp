/*
 * Turns tyre slip into friction coefficients and force limits, and brakes a wheel's spin.
 * CombinedLimits() merges both slips into one, then reads each curve through Coefficient() and
 * EvaluateCurve(). Nothing is remembered here, so the caller keeps BrakeRow()'s running impulse
 * between passes.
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

// With a curve of 0.4 / 1 / 0.8 / 0.5, slip 0.2 gives t = 0.5 and 0.75 on the rise; slip 0.6 also
// gives 0.75, halfway down the blend.
float EvaluateCurve(const WheelFrictionCurve& c, float slip) {
    const float xe = GuardedExtremumSlip(c);
    const float xa = std::isfinite(c.asymptoteSlip) ? std::max(c.asymptoteSlip, xe + kMinSlip) : xe + kMinSlip;
    const float ye = nonNegative(c.extremumValue);
    const float ya = nonNegative(c.asymptoteValue);
    if (std::isnan(slip)) return 0.0f;
    const float x = std::fabs(slip);
    if (x <= xe) {
        const float t = x / xe;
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
    // Slips at 0.6 and 0.8 of their extremum give rho = 1: both curves are read at their peak, and
    // the directions get 60% and 80% of it.
    const float rho = std::sqrt(sx * sx + sy * sy);
    if (rho <= 1e-4f) return out;
    out.longitudinal = load * Coefficient(forward, rho * xf, ceiling) * std::fabs(sx) / rho;
    out.lateral = load * Coefficient(sideways, rho * xs, ceiling) * std::fabs(sy) / rho;
    return out;
}

float StaticFloorWeight(float speed) {
    const float x = std::clamp((std::fabs(speed) - 0.2f) / (1.5f - 0.2f), 0.0f, 1.0f);
    return 1.0f - x * x * (3.0f - 2.0f * x);
}

float BrakeRow(float omega, float inertia, float brakeTorque, float h, float& accumulated) {
    const float bound = nonNegative(brakeTorque) * h;
    const float want = -omega * inertia;
    const float old = accumulated;
    // The running total is clamped, not this pass's share. With omega 10, inertia 2 and bound 10,
    // want is -20, the total stops at -10 and the spin drops to 5; a second pass changes nothing.
    accumulated = std::clamp(old + want, -bound, bound);
    return omega + (accumulated - old) / inertia;
}

}  // namespace lap::tire
