#pragma once
// SphereCollider: a sphere of `radius` (m) at `center` (local). Under a non-uniform scale the largest
// axis scale applies to the radius.
// Main thread only.
#include "platform/physics/Collider.h"

namespace lap {

class SphereCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);  // < 1 mm is raised to 1 mm; NaN is refused (logged)

    ColliderKind kind() const override { return ColliderKind::Sphere; }

private:
    Vector3 center_{};
    float radius_ = 0.5f;
};

}  // namespace lap
