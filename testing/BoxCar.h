#pragma once
// A plain four-wheel test car: one box collider on a rigidbody and four WheelColliders on child
// objects, set up by the game's own wheel set-up (game/vehicle/WheelSetup.h, its defaults: radius
// 0.4 m, 1000 kg wheel, 0.2 m travel, spring 25 kN/m, damper 1.5 kN*s/m, stiffness 2). Used by the physics tests and benchmarks to drive the wheel model directly, and
// handy as a stand-in car anywhere a scene needs one.
//
// The car's origin is the centre of its body box; at rest the wheels hold the body 0.3 m above the
// ground and the origin 0.6 m above it. Wheels are listed front right, front left, back right,
// back left (the game's order).
#include "game/vehicle/WheelSetup.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/WheelFrictionCurve.h"

#include <array>

namespace lap {
class GameObject;
class Rigidbody;
class BoxCollider;
class WheelCollider;
class Scene;
}  // namespace lap

namespace lap::proving {

struct BoxCarOptions {
    float mass = 1200.0f;                    // kg
    Vector3 bodySize{1.8f, 0.6f, 4.2f};      // m
    Vector3 centerOfMass{0.0f, -0.25f, 0.0f};  // local; 0.35 m above the ground at rest
    float halfTrack = 0.8f;                  // m, wheel x offset
    float halfWheelbase = 1.3f;              // m, wheel z offset
    float hardpointHeight = -0.1f;           // m, wheel hardpoint y (local)
    bool gameWheelSetup = true;              // false: WheelCollider defaults
    float stiffness = game::WheelSetup{}.stiffness;  // friction-curve stiffness under the game set-up
    float gripCeiling = 1.4f;
    bool continuous = true;                  // swept collision against walls
};

struct BoxCar {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    BoxCollider* box = nullptr;
    std::array<WheelCollider*, 4> wheels{};  // FR, FL, BR, BL

    // The height of the car's origin above flat ground at rest with the default set-up.
    static constexpr float kRestHeight = 0.6f;
};

BoxCar BuildBoxCar(Scene& scene, const Vector3& position, const Quaternion& rotation = Quaternion::identity(),
                   const BoxCarOptions& options = {});

}  // namespace lap::proving
