#pragma once
// BoxCollider: a box of `size` (full edge lengths, m) centred at `center`, in the object's local space.
// Sizes below 1 mm are raised to 1 mm (a flat box still collides).
// Main thread only.
#include "platform/physics/Collider.h"

namespace lap {

class BoxCollider final : public Collider {
public:
    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    const Vector3& size() const { return size_; }
    void setSize(const Vector3& s);

    ColliderKind kind() const override { return ColliderKind::Box; }

private:
    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};

}  // namespace lap
