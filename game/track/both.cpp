/*
 * Holds an object halfway between two anchors in every frame and tilts it about its z axis to
 * follow the slope between them.
 */
#include "game/track/both.h"

#include "platform/core/Mathf.h"

#include <cmath>

namespace lap::game {

void both::Update() { UpdateSpan(); }

void both::UpdateSpan() {
    Transform* a = A.get();
    Transform* b = B.get();
    if (a == nullptr || b == nullptr) return;

    const Vector3 d = b->position() - a->position();
    transform().setPosition(a->position() + d * 0.5f);

    const Vector3 v = b->localPosition() - a->localPosition();
    const Vector3 up = Vector3::up();
    float theta = -90.0f;
    const float lengths = v.magnitude() * up.magnitude();
    if (!(lengths < 1e-15f)) {
        // Rounding can push the ratio just past 1, where acos gives NaN. For v = (3, 3, 0) the
        // angle is 45 and theta is -45.
        const float cosine = Clamp(Vector3::Dot(v, up) / lengths, -1.0f, 1.0f);
        theta = std::acos(cosine) * kRad2Deg - 90.0f;
    }
    transform().setLocalRotation(Quaternion::Euler(0.0f, 0.0f, theta));
}

}  // namespace lap::game
