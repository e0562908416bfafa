#pragma once
// Rigidbody: puts its GameObject under physics. The solid colliders on the object and on its children
// (down to the next Rigidbody) are its shape; without any solid collider it still moves (and its
// wheels work) but touches nothing, with the inertia of a 0.25 m sphere.
//
// Units: kg, m, s; velocity m/s in world space; angularVelocity rad/s in world space (radians, as
// physics engines report it; the rest of the engine uses degrees). centerOfMass and
// inertiaTensor are in the body's local frame (the Transform's axes and origin, scaled).
//
// Pose, both ways: after every fixed step the body's pose is written to its Transform. A write to the
// Transform by the game (Transform::version() changed since that write-back) teleports the body at
// the next step, keeping its velocity. Kinematic bodies follow their Transform and push dynamic ones.
//
// Forces: AddForce/AddTorque in Force or Acceleration mode accumulate and act over the next fixed
// step (every substep of it), then clear; Impulse and VelocityChange act at once (see ForceMode.h).
// Adding a non-zero force or impulse wakes the body.
//
// Sleep: a body slower than 0.1 m/s and 0.1 rad/s for 2 s sleeps (no cost, no motion) until woken by a
// force, a velocity write, a contact with an awake body, or a wheel input change.
//
// Bad input (NaN or infinite vectors, a mass <= 0) is refused with a log line; the old value stays.
// Main thread only.
#include "platform/core/Quaternion.h"
#include "platform/physics/ForceMode.h"
#include "platform/scene/Component.h"

#include <cstdint>

namespace lap {

namespace physics_detail {
class World;
struct BodyRec;
}  // namespace physics_detail

enum class CollisionDetectionMode {
    Discrete = 0,
    Continuous = 1,            // swept against everything: fast bodies do not pass through walls
    ContinuousDynamic = 2,     // same as Continuous here
    ContinuousSpeculative = 3  // same as Continuous here
};

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float kg);                   // > 0
    float drag() const { return drag_; }      // linear damping, 1/s: v /= 1 + drag*dt per step
    void setDrag(float d);                    // >= 0
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);             // >= 0, default 0.05

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    Vector3 angularVelocity() const;          // rad/s, world
    void setAngularVelocity(const Vector3& w);
    float maxAngularVelocity() const { return maxAngularVelocity_; }
    void setMaxAngularVelocity(float radPerSecond);  // default 7 rad/s; the chassis never spins faster

    // Centre of mass in the body's local frame. Computed from the colliders (volume-weighted) until
    // set; writing the value it already has costs nothing. Moving it keeps the Transform in place
    // and the inertia tensor as it was (it stays the colliders' own about their centroid).
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    // Principal moments of inertia, kg*m^2, about the body's local axes through the centre of mass.
    // Computed from the colliders and the mass until set.
    Vector3 inertiaTensor() const;
    void setInertiaTensor(const Vector3& moments);
    void ResetInertiaTensor();

    // The body's pose (same as its Transform's world pose after a step).
    Vector3 position() const;
    Quaternion rotation() const;
    // For kinematic bodies: move there over the next step (dynamic bodies in the way are pushed).
    // For dynamic bodies: teleport like a Transform write.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool detectCollisions() const { return detectCollisions_; }
    void setDetectCollisions(bool on);  // false: passes through everything, still moves
    CollisionDetectionMode collisionDetectionMode() const { return ccdMode_; }
    void setCollisionDetectionMode(CollisionDetectionMode m);
    RigidbodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints c);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPosition, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);           // world axes, N*m
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);

    // Velocity of a point fixed to the body, m/s.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::World;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float maxAngularVelocity_ = 7.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool detectCollisions_ = true;
    bool customCom_ = false;
    bool customInertia_ = false;
    CollisionDetectionMode ccdMode_ = CollisionDetectionMode::Discrete;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 com_{};               // local, when customCom_
    Vector3 inertia_{};           // when customInertia_
    // State kept while the body is not in a world (disabled, or before its first step).
    Vector3 pendingVelocity_{};
    Vector3 pendingAngularVelocity_{};
    physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace lap
