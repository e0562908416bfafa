/*
 * Checks new box dimensions, ignores unchanged ones and reports real changes through shapeChanged,
 * so refused or repeated values trigger no rebuild.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace lap {

void BoxCollider::setCenter(const Vector3& c) {
    if (!c.isFinite()) {
        Log::Warn("BoxCollider on '{}': center must be finite; kept ({}, {}, {})", gameObject().name, center_.x, center_.y, center_.z);
        return;
    }
    if (c == center_) return;
    center_ = c;
    shapeChanged();
}

void BoxCollider::setSize(const Vector3& s) {
    // The finite test is needed for NaN, which passes every "< 0" comparison. Zero is accepted.
    if (!s.isFinite() || s.x < 0 || s.y < 0 || s.z < 0) {
        Log::Warn("BoxCollider on '{}': size must be finite and not negative, got ({}, {}, {}); kept", gameObject().name,
                  s.x, s.y, s.z);
        return;
    }
    if (s == size_) return;
    size_ = s;
    shapeChanged();
}

}  // namespace lap
