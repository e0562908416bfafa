/*
 * Guards the capsule's parameters: a bad value is logged and the old one kept, an equal one is
 * ignored, and a real change is stored before shapeChanged marks the shape for rebuilding.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

#include <cmath>

namespace lap {

void CapsuleCollider::setCenter(const Vector3& c) {
    if (!c.isFinite()) {
        Log::Warn("CapsuleCollider on '{}': center must be finite; kept", gameObject().name);
        return;
    }
    if (c == center_) return;
    center_ = c;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    // NaN compares false with 0, so the sign test alone would let it through.
    if (!std::isfinite(r) || r < 0) {
        Log::Warn("CapsuleCollider on '{}': radius must be finite and not negative, got {}; kept {}", gameObject().name, r, radius_);
        return;
    }
    if (r == radius_) return;
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    // Height is not compared with the radius, so the two can be set in either order.
    if (!std::isfinite(h) || h < 0) {
        Log::Warn("CapsuleCollider on '{}': height must be finite and not negative, got {}; kept {}", gameObject().name, h, height_);
        return;
    }
    if (h == height_) return;
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Warn("CapsuleCollider on '{}': direction must be 0 (X), 1 (Y) or 2 (Z), got {}; kept {}", gameObject().name, axis,
                  direction_);
        return;
    }
    // Setting the current axis again returns early and avoids a needless rebuild.
    if (axis == direction_) return;
    direction_ = axis;
    shapeChanged();
}

}  // namespace lap
