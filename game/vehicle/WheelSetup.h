#pragma once
// WheelSetup: how the game sets up each wheel collider of a car - suspension travel, spring and
// damper, wheel size and mass, and the tyre's friction curves (their shape is the game's, their
// stiffness the car's). The car (VehicleControl) applies it to its four wheels, and the physics
// proving car applies the same, so the physics tests measure the game's tyres and not a copy.
// Main thread only.
namespace lap {
class WheelCollider;
}

namespace lap::game {

struct WheelSetup {
    float radius = 0.4f;               // m
    float mass = 1000.0f;              // kg, wheel collider mass
    float suspensionDistance = 0.2f;   // m, suspension travel
    float spring = 25000.0f;           // N/m
    float damper = 1500.0f;            // N·s/m
    float stiffness = 2.0f;            // both friction curves
};

void ApplyWheelSetup(WheelCollider& wheel, const WheelSetup& setup);

}  // namespace lap::game
