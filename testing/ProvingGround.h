#pragma once
// The proving ground: a flat test field with the features the handling tests and benchmarks drive
// on. Everything is static colliders on plain GameObjects (no rendering; a MeshRenderer can be added
// to the returned objects later). Metres, degrees; +Y up, +Z forward.
//
//   Ground    one flat box, top at y = 0, x in [-200, 200], z in [-3000, 3000] (tag "street")
//   Straight  lane along +Z at x = 0 from z = -2900: about 5.9 km of flat road
//   Slope     a ramp rising toward +Z at `slopeDegrees`, 30 m wide, 80 m long, bottom edge at
//             (120, 0, -40) (tag "street")
//   Wall      a box barrier `wallThickness` thick (at least 0.5 m), 40 m wide, 4 m tall, across the
//             lane x = 60 with its near face at z = 500 (tag "Collider"); friction 0.4, no bounce
//   Glancing  two long box barriers (tag "Collider", the tracks' barrier material) that cross the
//             lanes x = 180 at 10 degrees (at z = -1400) and x = 172 at 45 degrees (at
//             z = -2000), angled toward +X: a car driving +Z in the lane meets the wall's right face
//             at that angle and is turned toward +X along it
//   SkidPad   a circle marking (an empty object with the circle's centre; no collider) of
//             `skidPadRadius` around (-120, 0, 0)
#include "platform/core/Vector3.h"

namespace lap {
class GameObject;
class Scene;
}  // namespace lap

namespace lap::proving {

struct ProvingGroundOptions {
    float slopeDegrees = 10.0f;
    float wallThickness = 0.5f;  // values below 0.5 m are raised to 0.5 m
    float skidPadRadius = 40.0f;
};

struct ProvingGround {
    GameObject* root = nullptr;
    GameObject* ground = nullptr;
    GameObject* slope = nullptr;
    GameObject* wall = nullptr;
    GameObject* skidPad = nullptr;

    Vector3 straightStart{0, 0, -2900};     // on the ground, facing +Z
    Vector3 slopeBottom{};                  // middle of the ramp's bottom edge
    Vector3 slopeUphill{};                  // unit, along the surface
    Vector3 slopeNormal{};                  // unit
    Vector3 slopeCenter{};                  // middle of the ramp surface
    float slopeLength = 80.0f;
    Vector3 wallLaneStart{60, 0, 380};      // on the ground, facing +Z toward the wall
    float wallNearZ = 500.0f;               // the wall's near face; its far face is wallNearZ + thickness
    float wallThickness = 0.5f;
    // A glancing barrier: a car heading +Z on x = laneX meets the wall at `degrees`, the wall's
    // centre line passing through (laneX, 0, crossZ).
    struct Glancing {
        GameObject* wall = nullptr;
        float degrees = 0.0f;
        float laneX = 0.0f;
        float crossZ = 0.0f;
    };
    Glancing glancing10{nullptr, 10.0f, 180.0f, -1400.0f};
    Glancing glancing45{nullptr, 45.0f, 172.0f, -2000.0f};
    Vector3 skidPadCenter{-120, 0, 0};
    float skidPadRadius = 40.0f;

    // The point on the slope surface `along` metres uphill from the bottom edge and `across` to the side (+X).
    Vector3 SlopePoint(float along, float across = 0.0f) const;
};

// Builds the proving ground into `scene` (objects under one root named "ProvingGround").
ProvingGround BuildProvingGround(Scene& scene, const ProvingGroundOptions& options = {});

}  // namespace lap::proving
