/*
 * Moves a camera after the tagged player object: Start looks the target up once, and LateUpdate
 * eases height, yaw and distance towards their wanted values. The two velocity fields carry
 * smoothing state between frames, while height and yaw resume from the camera's actual pose.
 */
#include "game/vehicle/CarSmoothFollow.h"

#include "game/common/MathHelpers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

namespace lap::game {

void CarSmoothFollow::Start() {
    lookAtVector = Vector3(0.0f, lookAtHeight, 0.0f);
    if (GameObject* player = GameObject::FindWithTag("Player")) {
        target = &player->transform();
        parentRigidbody = player->GetComponent<Rigidbody>();
    }
}

void CarSmoothFollow::LateUpdate() {
    Transform* t = target.get();
    if (t == nullptr) return;
    const float dt = Time::deltaTime();
    Transform& cam = transform();
    const Vector3 targetPos = t->position();

    wantedHeight = targetPos.y + height;
    currentHeight = cam.position().y;

    wantedRotationAngle = t->eulerAngles().y;
    currentRotationAngle = SmoothDampAngle(cam.eulerAngles().y, wantedRotationAngle, yVelocity, rotationSnapTime, dt);

    // With heightDamping 2 and dt 0.02 this closes 4% of the height gap in the frame.
    currentHeight = Lerp(currentHeight, wantedHeight, heightDamping * dt);

    wantedPosition = Vector3(targetPos.x, currentHeight, targetPos.z);

    // Without a rigid body the speed term drops out and the wanted distance is plain distance.
    const float speed = parentRigidbody ? parentRigidbody->velocity().magnitude() : 0.0f;
    usedDistance = SmoothDampAngle(usedDistance, distance + speed * distanceMultiplier, zVelocity, distanceSnapTime, dt);

    wantedPosition += Quaternion::Euler(0.0f, currentRotationAngle, 0.0f) * Vector3(0.0f, 0.0f, -usedDistance);

    cam.setPosition(wantedPosition);
    cam.LookAt(targetPos + lookAtVector);
}

}  // namespace lap::game
