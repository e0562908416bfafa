#pragma once
// CapsuleCollider: a capsule along a local axis (direction 0 = X, 1 = Y, 2 = Z), `height` end to end
// including the caps (m), `radius` (m), centred at `center`. A height below 2 * radius is a sphere.
// Main thread only.
#include "platform/physics/Collider.h"

namespace lap {

class CapsuleCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    int direction() const { return direction_; }
    void setDirection(int axis);  // values outside 0..2 are refused (logged)

    ColliderKind kind() const override { return ColliderKind::Capsule; }

private:
    Vector3 center_{};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace lap
