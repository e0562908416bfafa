#pragma once
// WheelHit: a wheel's ground contact from the last physics substep (WheelCollider::GetGroundHit).
// Slips are the ones the tyre saw before the step's impulses were solved (see WheelCollider.h for
// their definitions); they stay finite at rest.
// Main thread only: it points at live scene objects.
#include "platform/core/Vector3.h"

namespace lap {

class Collider;

struct WheelHit {
    Vector3 point{};               // world contact point on the ground, m
    Vector3 normal{};              // unit ground normal
    Vector3 forwardDir{};          // unit rolling direction of the tyre, on the ground plane
    Vector3 sidewaysDir{};         // unit sideways direction (toward the car's right), on the ground plane
    float force = 0.0f;            // suspension force, N
    float forwardSlip = 0.0f;      // > 0 spinning, -1 locked
    float sidewaysSlip = 0.0f;     // ~ tan(slip angle); positive when sliding toward the right
    Collider* collider = nullptr;  // the ground's collider (its tag says the surface)
};

}  // namespace lap
