#pragma once
// CarSmoothFollow: a follow camera that trails the object tagged "Player" at a speed-dependent
// distance, for scenery and attract views. Put it on a camera object.
//
// Start: lookAtVector = (0, lookAtHeight, 0); target = the "Player" object's transform and
// parentRigidbody its rigid body (both stay empty when there is no such object; the camera then
// never moves). LateUpdate, while the target exists (dt = frame time):
//   1. wantedHeight = target y + height; currentHeight = camera y;
//   2. wantedRotationAngle = target yaw; currentRotationAngle = smooth-damp-angle(camera yaw,
//      wantedRotationAngle, yVelocity, rotationSnapTime);
//   3. currentHeight = lerp(currentHeight, wantedHeight, heightDamping * dt);
//   4. wantedPosition = (target x, currentHeight, target z);
//   5. usedDistance = smooth-damp-angle(usedDistance, distance + |target velocity| *
//      distanceMultiplier, zVelocity, distanceSnapTime) - the distance goes through the angle
//      smoothing too, so a jump of more than 180 is wrapped by 360;
//   6. wantedPosition += yaw rotation by currentRotationAngle of (0, 0, -usedDistance);
//   7. camera position = wantedPosition; it looks at target position + lookAtVector.
// Smoothing times are limited to at least 0.0001 s; at dt = 0 (paused) nothing moves and the
// velocities stay finite. Main thread only.
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

namespace lap {
class Transform;
class Rigidbody;
}  // namespace lap

namespace lap::game {

class CarSmoothFollow : public Behaviour {
public:
    Ref<Transform> target;
    float distance = 20.0f;
    float height = 5.0f;
    float heightDamping = 2.0f;
    float lookAtHeight = 0.0f;
    Ref<Rigidbody> parentRigidbody;
    float rotationSnapTime = 0.3f;
    float distanceSnapTime = 0.0f;
    float distanceMultiplier = 0.0f;
    Vector3 lookAtVector{0.0f, 0.0f, 0.0f};
    float usedDistance = 0.0f;
    float wantedRotationAngle = 0.0f;
    float currentRotationAngle = 0.0f;
    float wantedHeight = 0.0f;
    float currentHeight = 0.0f;
    Vector3 wantedPosition{0.0f, 0.0f, 0.0f};
    float yVelocity = 0.0f;
    float zVelocity = 0.0f;

    void Start() override;
    void LateUpdate() override;
};

}  // namespace lap::game
