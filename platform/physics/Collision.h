#pragma once
// Collision: what OnCollisionEnter receives. Filled from the viewpoint of the behaviour being called:
// collider, rigidbody, transform and gameObject are the OTHER side; contacts have this side's
// collider as thisCollider and their normals point toward this side.
//
// relativeVelocity is the velocity of the other side relative to this one (v_other - v_this) at the
// first contact point, taken before the impact was resolved: a ball falling at 5 m/s onto the
// ground gets (0, +5, 0), the ground gets (0, -5, 0). Its magnitude is the impact speed.
//
// Lifetime: the object and its pointers are valid only during the call. Pointers are to live objects
// (a collider destroyed earlier in the same step never appears).
// Main thread only: it points at live scene objects.
#include "platform/core/Vector3.h"
#include "platform/physics/ContactPoint.h"

#include <array>
#include <span>

namespace lap {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct Collision {
    static constexpr int kMaxContacts = 8;

    Vector3 relativeVelocity{};       // m/s, v_other - v_this at the first contact
    Vector3 impulse{};                // N*s, total impulse the solver applied to this side in the step
    Collider* collider = nullptr;     // the other collider
    Rigidbody* rigidbody = nullptr;   // the other collider's attached rigidbody, or null (static)
    Transform* transform = nullptr;   // the other collider's transform
    GameObject* gameObject = nullptr; // the other collider's object

    int contactCount = 0;
    std::array<ContactPoint, kMaxContacts> contactBuffer{};

    const ContactPoint& GetContact(int i) const { return contactBuffer[static_cast<size_t>(i)]; }
    std::span<const ContactPoint> contacts() const {
        return {contactBuffer.data(), static_cast<size_t>(contactCount)};
    }
};

}  // namespace lap
