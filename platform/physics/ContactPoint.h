#pragma once
// ContactPoint: one point of a contact between two colliders, as seen from one side ("this").
// Plain values and pure functions: any thread.
#include "platform/core/Vector3.h"

namespace lap {

class Collider;

struct ContactPoint {
    Vector3 point{};                  // world position of the contact, m
    Vector3 normal{};                 // unit, pointing from the other collider toward this one
    float separation = 0.0f;          // distance between the surfaces, m; negative when overlapping
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

}  // namespace lap
