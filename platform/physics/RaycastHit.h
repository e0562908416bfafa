#pragma once
// RaycastHit: the result of a Physics query. The pointers are to the live objects hit; they stay
// valid until the hit object is destroyed (at the end of a frame), so copy what you need to keep.
// The hit object's tag is collider->gameObject().tag (or transform->gameObject().tag).
// Main thread only: it points at live scene objects.
#include "platform/core/Vector3.h"

namespace lap {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point{};               // world position of the hit, m
    Vector3 normal{};              // unit surface normal at the hit, facing the ray
    float distance = 0.0f;         // m from the origin along the direction (for SphereCast: of the sphere's centre)
    Collider* collider = nullptr;  // never null in a reported hit
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigidbody, or null for a static collider
    Transform* transform = nullptr;  // the rigidbody's transform when there is one, else the collider's
    int triangleIndex = -1;        // hit triangle of a triangle MeshCollider, else -1
};

}  // namespace lap
