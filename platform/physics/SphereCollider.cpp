/*
 * Guards edits to a sphere's centre and radius: non-finite input or a negative radius is logged
 * and the old value stays, and shapeChanged() runs after a real change, once the new value is
 * stored.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

#include <cmath>

namespace lap {

void SphereCollider::setCenter(const Vector3& c) {
    if (!c.isFinite()) {
        Log::Warn("SphereCollider on '{}': center must be finite; kept", gameObject().name);
        return;
    }
    if (c == center_) return;
    center_ = c;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    if (!std::isfinite(r) || r < 0) {
        Log::Warn("SphereCollider on '{}': radius must be finite and not negative, got {}; kept {}", gameObject().name, r, radius_);
        return;
    }
    if (r == radius_) return;
    radius_ = r;
    shapeChanged();
}

}  // namespace lap
