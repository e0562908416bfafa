#pragma once
// WheelFrictionCurve: friction coefficient as a function of slip, for one direction of a tyre.
//   0 .. extremumSlip            rises from 0 to extremumValue (slope 2*value/slip at 0, flat at the top)
//   extremumSlip .. asymptoteSlip  smooth (flat-ended) blend to asymptoteValue
//   asymptoteSlip ..             asymptoteValue
// The coefficient is min(stiffness * curve, gripCeiling of the wheel): the ceiling, not the curve,
// sets peak grip, so values such as an asymptote of 7500 saturate instead of producing absurd forces.
// Slip is dimensionless (see WheelCollider.h). Values are guarded when evaluated: slips below 1e-3 are
// raised, an asymptote slip not above the extremum is moved just past it, negative values count as 0.
//
// JointSpring: the suspension spring of a wheel (spring N/m, damper N*s/m, targetPosition 0..1 of the
// travel: the rest compression; 0 = fully extended).
// Plain values and pure functions: any thread.

namespace lap {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    bool operator==(const WheelFrictionCurve&) const = default;
};

struct JointSpring {
    float spring = 35000.0f;        // N/m
    float damper = 4500.0f;         // N*s/m
    float targetPosition = 0.5f;    // 0..1 of suspensionDistance
    bool operator==(const JointSpring&) const = default;
};

}  // namespace lap
