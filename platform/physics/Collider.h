#pragma once
// Collider: the base of the shapes that take part in physics (BoxCollider, SphereCollider,
// CapsuleCollider, MeshCollider). Add one to a GameObject; it joins the object's PhysicsWorld when it
// is enabled and its object active, and leaves when disabled, deactivated or destroyed.
//
// - A collider whose object or an ancestor carries a Rigidbody is part of that body (attachedRigidbody
//   is the nearest one up the hierarchy): the body's solid colliders form its compound shape. A
//   collider with no rigidbody above it is static.
// - isTrigger colliders are not solid: they report OnTriggerEnter/OnTriggerExit (once each per
//   overlap) to the behaviours of both objects involved. Trigger events need a rigidbody (kinematic
//   is fine) on at least one side; two static colliders never report to each other.
// - The layer is the GameObject's layer (0-31); Physics::IgnoreLayerCollision filters pairs by it.
// - Shapes are built lazily at the next physics step or query, so setting fields right after
//   AddComponent costs nothing extra. Sizes are in the object's local space and follow its scale
//   (negative scale counts as positive).
// Main thread only.
#include "platform/core/Bounds.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/Component.h"

#include <cstdint>

namespace lap {

class Rigidbody;
struct RaycastHit;
namespace physics_detail {
class World;
struct ColliderRec;
}  // namespace physics_detail

enum class ColliderKind { Box, Sphere, Capsule, Mesh };

class Collider : public Component {
public:
    ~Collider() override;

    // A disabled collider takes no part in physics (like a destroyed one, but it can come back).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);

    // Null means the default surface (friction 0.6, no bounce).
    const PhysicMaterialPtr& material() const { return material_; }
    void setMaterial(PhysicMaterialPtr m);

    // The rigidbody this collider belongs to (nearest up the hierarchy), or null when static.
    Rigidbody* attachedRigidbody() const;

    // World-space axis-aligned bounds of the shape; a collider without a usable shape (an empty
    // mesh, say) reports zero size at its position.
    Bounds bounds() const;

    // Casts a ray against this collider only (triggers included). maxDistance in metres.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hitInfo, float maxDistance) const;

    virtual ColliderKind kind() const = 0;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool wantsEnabled() const override { return enabled_; }
    // Subclasses call this when a shape parameter changed; the shape is rebuilt before the next use.
    void shapeChanged();

private:
    friend class physics_detail::World;
    bool enabled_ = true;
    bool isTrigger_ = false;
    PhysicMaterialPtr material_;
    physics_detail::ColliderRec* rec_ = nullptr;  // set while registered with a world
};

}  // namespace lap
